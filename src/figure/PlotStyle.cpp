/*
 * Turns sizes in points into whole pixels, fonts and pens at the figure's dpi; the font and the
 * pen both get their sizes through ipx.
 */
#include "figure/PlotStyle.h"

#include <algorithm>
#include <cmath>

int PlotStyle::ipx(double pt, int minimum) const
{
    // Rounded, then raised to the minimum: at 100 dpi, 3.5 pt is 4.86 and gives 5.
    return std::max(minimum, static_cast<int>(std::lround(px(pt))));
}

QFont PlotStyle::font(double pt) const
{
    QFont f(QString::fromLatin1(kPlotFontFamily));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(ipx(pt, 1));
    return f;
}

QPen PlotStyle::line_pen() const
{
    QPen pen(Qt::black);
    pen.setWidth(line_width());
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}
