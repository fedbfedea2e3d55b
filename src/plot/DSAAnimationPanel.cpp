#include "plot/DSAAnimationPanel.h"

#include <qcustomplot.h>

#include <QPainter>

void draw_panel_frame(QPainter& painter, const QRect& rect, const PlotStyle& style)
{
    const int w = style.line_width();
    const int half = w / 2;
    const QColor black(Qt::black);
    // Where QCustomPlot puts the rect's axis lines and maps its ranges: columns left ..
    // left + width, rows top - 1 .. top + height - 1, so ticks and data meet the frame.
    const int left = rect.left() - half;
    const int top = rect.top() - 1 - half;
    const int right = rect.left() + rect.width() - half;
    const int bottom = rect.top() + rect.height() - 1 - half;
    painter.fillRect(QRect(left, top, right - left + w, w), black);
    painter.fillRect(QRect(left, bottom, right - left + w, w), black);
    painter.fillRect(QRect(left, top, w, bottom - top + w), black);
    painter.fillRect(QRect(right, top, w, bottom - top + w), black);
}

void hide_axis_lines(QCPAxisRect& rect)
{
    for (QCPAxis* axis : rect.axes()) axis->setBasePen(Qt::NoPen);
}

void leave_room_for_top_tick(QCPAxisRect& rect, const PlotStyle& style)
{
    const int half_tick_label = (QFontMetrics(style.tick_font()).height() + 1) / 2;
    const QMargins m = rect.minimumMargins();
    rect.setMinimumMargins(QMargins(m.left(), half_tick_label, m.right(), m.bottom()));
}
