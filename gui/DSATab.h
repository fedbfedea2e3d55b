#pragma once

class DSADisplay;
class ProgressSink;
class QWidget;
class StartTimeField;

// The "DSA" tab: DSA settings and the generate button.
// `frame` carries a QGridLayout; the builder lays its widgets into it and keeps what
// its handlers need.
void create_dsa_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                    StartTimeField& start_time_var);
