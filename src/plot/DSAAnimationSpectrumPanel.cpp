/*
 * Draws the power of an epoch against frequency in one of three ways: two lines with a legend when
 * right-hand values are present, else dots or a single line as chosen at construction. The
 * constructor sets the axes, set_style prepares their look before a layout, and draw_dynamic picks
 * the form and converts the values through the laid-out axes. The frame comes last and covers the
 * cut edges of dots and lines.
 */
#include "plot/DSAAnimationSpectrumPanel.h"

#include <qcustomplot.h>

#include <QPainter>

#include <algorithm>
#include <span>

#include "figure/JetColormap.h"
#include "plot/AxisLineRaster.h"
#include "plot/AxisStyle.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/SideLegend.h"

DSAAnimationSpectrumPanel::DSAAnimationSpectrumPanel(QCustomPlot& plot, double max_plot_frequency,
                                                     double min_db_power, double max_db_power,
                                                     double outside_db_to_plot, bool as_scatter)
    : rect_(new QCPAxisRect(&plot, true)), min_db_(min_db_power), max_db_(max_db_power),
      as_scatter_(as_scatter)
{
    rect_->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Frequency (Hz)"));
    rect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Power (dB)"));
    for (auto side : {QCPAxis::atBottom, QCPAxis::atTop}) rect_->axis(side)->setRange(0, max_plot_frequency);
    // Limits of -40 and 5 dB with 10 beyond give an axis from -50 to 15 dB; min_db_ and max_db_
    // keep the narrower limits for colouring the dots.
    for (auto side : {QCPAxis::atLeft, QCPAxis::atRight})
        rect_->axis(side)->setRange(min_db_power - outside_db_to_plot, max_db_power + outside_db_to_plot);
}

void DSAAnimationSpectrumPanel::set_style(const PlotStyle& style)
{
    apply_axes_style(*rect_, style);
    hide_axis_lines(*rect_);
    leave_room_for_top_tick(*rect_, style);
}

void DSAAnimationSpectrumPanel::draw_points(QPainter& painter, const PlotStyle& style,
                                            const DSAAnimationData& data) const
{
    const QCPAxis* key = rect_->axis(QCPAxis::atBottom);
    const QCPAxis* value = rect_->axis(QCPAxis::atLeft);
    // matplotlib's default marker: 36 pt^2 (6 pt across) with a 1 pt edge of the face colour.
    const double radius = style.px(3.0) + style.px(1.0) / 2;
    const QRect clip = rect_->rect();
    // Grown by the radius, so a dot centred just outside the panel still shows the part that
    // reaches in.
    const QRectF reach = QRectF(clip).adjusted(-radius, -radius, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(clip);
    painter.setPen(Qt::NoPen);
    // Bins without a partner in the other vector are left out.
    const std::size_t n = std::min(data.spectrum_f.size(), data.spectrum_db.size());
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF centre(key->coordToPixel(data.spectrum_f[i]), value->coordToPixel(data.spectrum_db[i]));
        if (!reach.contains(centre)) continue;  // most bins lie above max_plot_frequency
        const QColor colour = data.spectrum_coloured
                                  ? QColor::fromRgb(jet_rgb(data.spectrum_db[i], min_db_, max_db_))
                                  : default_line_colour();
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

void DSAAnimationSpectrumPanel::draw_dynamic(QPainter& painter, const PlotStyle& style,
                                             const DSAAnimationData& data) const
{
    if (!data.spectrum_db_right.empty()) {
        // Both sides: two lines of their colours, as the SEF panel draws them; only the
        // bins on the panel (and one either side), since most lie beyond its range.
        const QCPRange shown = rect_->axis(QCPAxis::atBottom)->range();
        // The binary searches need the frequencies in ascending order.
        const auto& f = data.spectrum_f;
        const auto n = static_cast<std::ptrdiff_t>(
            std::min({f.size(), data.spectrum_db.size(), data.spectrum_db_right.size()}));
        auto begin = std::lower_bound(f.begin(), f.begin() + n, shown.lower) - f.begin();
        auto end = std::upper_bound(f.begin(), f.begin() + n, shown.upper) - f.begin();
        // One bin more at either end lets the line run to the panel's edges, where the clip cuts
        // it. For bins 0.4 Hz apart and a range of 0 to 40, the part goes from -0.4 to 40.4 Hz.
        // The bounds keep it within the n bins, and n = 0 gives an empty part.
        begin = std::max<std::ptrdiff_t>(0, begin - 1);
        end = std::min(n, end + 1);
        // A view without copying; the same indices for frequencies and both spectra keep the
        // values paired.
        const auto part = [&](const std::vector<double>& v) {
            return std::span<const double>(v.data() + begin, static_cast<std::size_t>(end - begin));
        };
        draw_axis_line(painter, *rect_, part(f), part(data.spectrum_db), default_line_colour(),
                       style.px(1.5));
        draw_axis_line(painter, *rect_, part(f), part(data.spectrum_db_right), right_side_colour(),
                       style.px(1.5));
        draw_side_legend(painter, rect_->rect(), style);
    } else if (as_scatter_)
        draw_points(painter, style, data);
    else
        draw_axis_line(painter, *rect_, data.spectrum_f, data.spectrum_db, default_line_colour(),
                       style.px(1.5));
    draw_panel_frame(painter, rect_->rect(), style);
}
