/*
 * Plots the spectral edge over the slow window as one line, or as two with a legend when
 * right-hand values are present. The constructor sets labels and ranges once and set_style
 * prepares the static look before a layout. draw_dynamic then turns the frame's values into pixels
 * through the laid-out axes, so it needs that layout first.
 */
#include "plot/DSAAnimationSEFPanel.h"

#include <qcustomplot.h>

#include "plot/AxisLineRaster.h"
#include "plot/AxisStyle.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/ScrollingClockAxis.h"
#include "plot/SideLegend.h"

DSAAnimationSEFPanel::DSAAnimationSEFPanel(QCustomPlot& plot, double T_slow, double max_plot_frequency,
                                           const std::vector<double>& seconds, std::optional<ClockAxis> clock)
    : rect_(new QCPAxisRect(&plot, true)), seconds_(seconds), clock_(clock)
{
    rect_->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Time (s)"));
    rect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("SEF (Hz)"));
    // Opposite sides get the same range, so the ticks on both edges agree.
    for (auto side : {QCPAxis::atBottom, QCPAxis::atTop}) rect_->axis(side)->setRange(-T_slow, 0);
    for (auto side : {QCPAxis::atLeft, QCPAxis::atRight}) rect_->axis(side)->setRange(0, max_plot_frequency);
}

void DSAAnimationSEFPanel::set_style(const PlotStyle& style)
{
    apply_axes_style(*rect_, style);
    hide_axis_lines(*rect_);
    leave_room_for_top_tick(*rect_, style);
    if (clock_) hide_static_time_ticks(*rect_->axis(QCPAxis::atBottom));
}

void DSAAnimationSEFPanel::draw_dynamic(QPainter& painter, const PlotStyle& style,
                                        const DSAAnimationData& data) const
{
    draw_axis_line(painter, *rect_, seconds_, data.sef_hz, default_line_colour(), style.px(1.5));
    if (!data.sef_hz_right.empty()) {
        draw_axis_line(painter, *rect_, seconds_, data.sef_hz_right, right_side_colour(), style.px(1.5));
        draw_side_legend(painter, rect_->rect(), style);
    }
    draw_panel_frame(painter, rect_->rect(), style);
    if (clock_) {
        // Works on a copy, as the panel must stay unchanged while frames are painted. The axis is
        // in seconds, so one unit is 1 s.
        ClockAxis clock = *clock_;
        clock.zero_s = data.window_end_s;
        clock.seconds_per_unit = 1;
        paint_clock_ticks(painter, *rect_->axis(QCPAxis::atBottom), clock, style);
    }
}
