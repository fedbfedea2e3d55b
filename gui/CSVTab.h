#pragma once

class DSADisplay;
class QWidget;
class StartTimeField;

// The "CSV" tab: the DSA and time-sample tables.
// `frame` carries a QGridLayout; the builder lays its widgets into it and keeps what
// its handlers need.
void create_csv_tab(DSADisplay& renderer, QWidget* frame, StartTimeField& start_time_var);
