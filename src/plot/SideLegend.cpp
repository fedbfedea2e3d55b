/*
 * Draws a two-row key for the left and right sides over an already painted plot. All measures come
 * from the style and the tick font, so the box follows the figure's resolution.
 */
#include "plot/SideLegend.h"

#include <QFontMetrics>
#include <QPainter>

#include "figure/PlotStyle.h"
#include "plot/AxisLineRaster.h"

void draw_side_legend(QPainter& painter, const QRect& rect, const PlotStyle& style)
{
    const QFont font = style.tick_font();
    const QFontMetrics metrics(font);
    const int pad = style.ipx(3);
    const int line = style.ipx(14);
    const int row = metrics.height();
    const int text_width = std::max(metrics.horizontalAdvance(QStringLiteral("Right")),
                                    metrics.horizontalAdvance(QStringLiteral("Left")));
    // The width holds pad, line, pad, text, pad; the box's top and right edges stay one pad inside
    // the rectangle.
    const QRect box(rect.right() - pad - (line + pad + text_width + 2 * pad), rect.top() + pad,
                    line + pad + text_width + 2 * pad, 2 * row + 2 * pad);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Slightly transparent, so curves beneath remain faintly visible.
    painter.fillRect(box, QColor(255, 255, 255, 220));
    painter.setFont(font);
    const struct {
        const char* text;
        QColor colour;
    } entries[] = {{"Left", default_line_colour()}, {"Right", right_side_colour()}};
    for (int i = 0; i < 2; ++i) {
        // The middle of row i; the text rectangle starts half a row above it, which centres the
        // words on their line.
        const int y = box.top() + pad + i * row + row / 2;
        painter.setPen(QPen(entries[i].colour, style.px(1.5)));
        painter.drawLine(box.left() + pad, y, box.left() + pad + line, y);
        painter.setPen(Qt::black);
        painter.drawText(QRect(box.left() + 2 * pad + line, y - row / 2, text_width + pad, row),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(entries[i].text));
    }
    painter.restore();
}
