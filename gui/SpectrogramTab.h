#pragma once

class DSADisplay;
class ProgressSink;
class QWidget;
class StartTimeField;

// The "Spectrogram" tab: the 3D spectrogram, its animation and the STL export.
// `frame` carries a QGridLayout; the builder lays its widgets into it and keeps what
// its handlers need.
void create_spectrogram_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                            StartTimeField& start_time_var);
