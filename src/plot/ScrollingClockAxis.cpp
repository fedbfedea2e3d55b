/*
 * Splits a moving time axis in two: one function blanks the plot's own ticks and tick labels, the
 * other draws a given clock's ticks over the finished picture. The second reads the axis's range
 * and pixel mapping, so the plot must be laid out first.
 */
#include "plot/ScrollingClockAxis.h"

#include <qcustomplot.h>

#include <QFontMetricsF>
#include <QPainter>

#include "plot/ClockTimeTicker.h"

void hide_static_time_ticks(QCPAxis& axis)
{
    axis.setTickPen(Qt::NoPen);
    axis.setSubTickPen(Qt::NoPen);
    axis.setTickLabelColor(Qt::transparent);
    axis.setLabel(QString::fromLatin1(kClockAxisLabel));
}

void paint_clock_ticks(QPainter& painter, const QCPAxis& axis, const ClockAxis& clock, const PlotStyle& style)
{
    const QCPRange range = axis.range();
    // QRect::bottom() is the last pixel row inside the rectangle, so one more reaches its lower
    // edge.
    const double bottom = axis.axisRect()->rect().bottom() + 1;
    const QFont font = style.tick_font();
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(style.line_pen());
    for (const ClockTick& tick : clock_ticks(clock, range.lower, range.upper)) {
        const double x = axis.coordToPixel(tick.value);
        painter.drawLine(QPointF(x, bottom), QPointF(x, bottom + style.tick_length()));
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const ClockTick& tick : clock_ticks(clock, range.lower, range.upper)) {
        const QString text = QString::fromStdString(tick.text);
        const double x = axis.coordToPixel(tick.value) - metrics.horizontalAdvance(text) / 2;
        // drawText at a point takes the text's baseline, hence the ascent.
        painter.drawText(QPointF(x, bottom + style.tick_length() + style.tick_label_pad() + metrics.ascent()),
                         text);
    }
    painter.restore();
}
