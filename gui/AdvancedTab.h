#pragma once

class DSADisplay;
class QWidget;

// The "Advanced" tab: the slow and fast times and the time amplitude.
// `frame` carries a QGridLayout; the builder lays its widgets into it and keeps what
// its handlers need.
void create_advanced_tab(DSADisplay& renderer, QWidget* frame);
