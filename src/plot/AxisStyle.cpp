#include "plot/AxisStyle.h"

#include <qcustomplot.h>

#include <typeinfo>

namespace {

// QCustomPlot's default numbers, with the minus sign (U+2212) that typeset figures use
// in place of the hyphen.
class MinusSignTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        QString text = QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
        text.replace(QLatin1Char('-'), QChar(0x2212));
        return text;
    }
};

}  // namespace

void apply_axis_style(QCPAxis& axis, const PlotStyle& style, bool show_ticks)
{
    const QPen pen = style.line_pen();
    axis.setVisible(true);
    axis.grid()->setVisible(false);
    axis.setBasePen(pen);
    axis.setTickPen(pen);
    axis.setSubTicks(false);
    axis.setTicks(show_ticks);
    axis.setTickLabels(show_ticks);
    axis.setTickLengthIn(0);
    axis.setTickLengthOut(show_ticks ? style.tick_length() : 0);
    axis.setTickLabelPadding(style.tick_label_pad());
    axis.setTickLabelFont(style.tick_font());
    axis.setTickLabelColor(Qt::black);
    axis.setLabelFont(style.label_font());
    axis.setLabelColor(Qt::black);
    axis.setLabelPadding(style.label_pad());
    axis.setPadding(0);
    axis.setOffset(0);
    // Only QCustomPlot's plain number ticker is swapped; a ticker that a panel chose
    // itself (fixed positions, text) is kept.
    if (axis.ticker() && typeid(*axis.ticker()) == typeid(QCPAxisTicker))
        axis.setTicker(QSharedPointer<QCPAxisTicker>(new MinusSignTicker));
}

void apply_axes_style(QCPAxisRect& rect, const PlotStyle& style)
{
    apply_axis_style(*rect.axis(QCPAxis::atBottom), style, true);
    apply_axis_style(*rect.axis(QCPAxis::atLeft), style, true);
    apply_axis_style(*rect.axis(QCPAxis::atTop), style, false);
    apply_axis_style(*rect.axis(QCPAxis::atRight), style, false);
}
