#pragma once

class DSADisplay;
class ProgressSink;
class QWidget;
class StartTimeField;

// The "CSV" tab: the DSA and time-sample tables of the window, and the whole
// recording's trend and annotation tables. `frame` carries a QGridLayout; the builder
// lays its widgets into it and keeps what its handlers need. `progress` is asked by
// the trend table between epochs whether to stop.
void create_csv_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                    StartTimeField& start_time_var);
