/*
 * Shows one epoch's time trace on a QCustomPlot axis rect. The constructor fixes ranges and
 * labels, set_style() applies the sizes, and draw_dynamic() paints the trace and then the frame
 * for each set of data.
 */
#include "plot/DSAAnimationTimePanel.h"

#include <qcustomplot.h>

#include "plot/AxisLineRaster.h"
#include "plot/AxisStyle.h"
#include "plot/DSAAnimationFigure.h"

DSAAnimationTimePanel::DSAAnimationTimePanel(QCustomPlot& plot, double T_fast, double time_amplitude)
    : rect_(new QCPAxisRect(&plot, true))
{
    rect_->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Time (s)"));
    rect_->axis(QCPAxis::atLeft)->setLabel(energy_label());
    // Opposite axes share one range, so ticks on either side mark the same values.
    for (auto side : {QCPAxis::atBottom, QCPAxis::atTop}) rect_->axis(side)->setRange(0, T_fast);
    for (auto side : {QCPAxis::atLeft, QCPAxis::atRight})
        rect_->axis(side)->setRange(-time_amplitude, time_amplitude);
}

// The mu is given by code point, U+03BC, so the label doesn't depend on the source file's
// encoding.
QString DSAAnimationTimePanel::energy_label() { return QStringLiteral("Energy (") + QChar(0x03BC) + "V)"; }

void DSAAnimationTimePanel::set_style(const PlotStyle& style)
{
    apply_axes_style(*rect_, style);
    hide_axis_lines(*rect_);
    leave_room_for_top_tick(*rect_, style);
}

void DSAAnimationTimePanel::draw_dynamic(QPainter& painter, const PlotStyle& style,
                                         const DSAAnimationData& data) const
{
    // matplotlib's default line: 1.5 pt in the first colour of its cycle.
    draw_axis_line(painter, *rect_, data.trace_t_s, data.trace_uV, default_line_colour(), style.px(1.5));
    // Drawn last, so the frame lies over the trace.
    draw_panel_frame(painter, rect_->rect(), style);
}
