#include "plot/DSAAnimationSEFPanel.h"

#include <qcustomplot.h>

#include "plot/AxisLineRaster.h"
#include "plot/AxisStyle.h"
#include "plot/DSAAnimationFigure.h"

DSAAnimationSEFPanel::DSAAnimationSEFPanel(QCustomPlot& plot, double T_slow, double max_plot_frequency,
                                           const std::vector<double>& seconds)
    : rect_(new QCPAxisRect(&plot, true)), seconds_(seconds)
{
    rect_->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Time (s)"));
    rect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("SEF (Hz)"));
    for (auto side : {QCPAxis::atBottom, QCPAxis::atTop}) rect_->axis(side)->setRange(-T_slow, 0);
    for (auto side : {QCPAxis::atLeft, QCPAxis::atRight}) rect_->axis(side)->setRange(0, max_plot_frequency);
}

void DSAAnimationSEFPanel::set_style(const PlotStyle& style)
{
    apply_axes_style(*rect_, style);
    hide_axis_lines(*rect_);
    leave_room_for_top_tick(*rect_, style);
}

void DSAAnimationSEFPanel::draw_dynamic(QPainter& painter, const PlotStyle& style,
                                        const DSAAnimationData& data)
{
    draw_axis_line(painter, *rect_, seconds_, data.sef_hz, default_line_colour(), style.px(1.5));
    draw_panel_frame(painter, rect_->rect(), style);
}
