#pragma once
#include <QColor>
#include <span>

class QCPAxisRect;
class QPainter;

// The line of (x_i, y_i) in the rect's bottom/left axis coordinates, antialiased,
// clipped to the rect, `width_px` wide. A NaN y leaves a gap: the line stops before
// that point and starts again after it.
void draw_axis_line(QPainter& painter, const QCPAxisRect& rect, std::span<const double> x,
                    std::span<const double> y, const QColor& colour, double width_px);

// The colour of matplotlib's first default line ("C0", #1f77b4): the time trace, the
// spectrum points before their first update and the SEF history.
inline QColor default_line_colour() { return QColor(0x1f, 0x77, 0xb4); }
