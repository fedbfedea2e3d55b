#pragma once
#include <QColor>

class QPainter;
class QRect;
struct PlotStyle;

// The colour of the right side's lines beside default_line_colour() for the left
// (matplotlib's "C1", #ff7f0e).
inline QColor right_side_colour() { return QColor(0xff, 0x7f, 0x0e); }

// "Left" and "Right", each after a short line of its colour, in the top right corner
// inside `rect`, on a white box.
void draw_side_legend(QPainter& painter, const QRect& rect, const PlotStyle& style);
