/*
 * Strokes a curve given in axis coordinates onto the painter, broken at NaN values and clipped to
 * the axis rect.
 */
#include "plot/DSAAnimationLines.h"

#include <qcustomplot.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

void draw_axis_line(QPainter& painter, const QCPAxisRect& rect, std::span<const double> x,
                    std::span<const double> y, const QColor& colour, double width_px)
{
    const QCPAxis* key = rect.axis(QCPAxis::atBottom);
    const QCPAxis* value = rect.axis(QCPAxis::atLeft);
    QPen pen(colour);
    pen.setWidthF(width_px);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(rect.rect());
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    std::vector<QPointF> run;
    run.reserve(std::min(x.size(), y.size()));
    // Values 5, 6, NaN, 7, 8 give two strokes with a gap between; a lone value between two NaNs is
    // dropped, as a line needs two points.
    const auto flush = [&] {
        if (run.size() >= 2) painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (std::isnan(y[i])) {
            flush();
            continue;
        }
        run.emplace_back(key->coordToPixel(x[i]), value->coordToPixel(y[i]));
    }
    // The last run has no NaN behind it to end it.
    flush();
    painter.restore();
}
