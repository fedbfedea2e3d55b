#include "plot/DSAAnimationSpectrogramPanel.h"

#include <qcustomplot.h>

#include <QPainter>

#include <algorithm>

#include "plot/AnnotationMarkers.h"
#include "plot/AxisLineRaster.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAResampler.h"
#include "plot/ScrollingClockAxis.h"

namespace {
DSAPanelSettings panel_settings(const DSAAnimationSettings& s)
{
    DSAPanelSettings p;
    p.T_slow = s.T_slow;
    p.min_db_power = s.min_db_power;
    p.max_db_power = s.max_db_power;
    p.max_plot_frequency = s.max_plot_frequency;
    return p;
}
}  // namespace

DSAAnimationSpectrogramPanel::DSAAnimationSpectrogramPanel(QCustomPlot& plot, QCPLayoutGrid& grid,
                                                           const DSAAnimationSettings& settings,
                                                           const std::vector<double>& overlay_minutes)
    : panel_(std::make_unique<DSAPanel>(plot, grid, panel_settings(settings))),
      overlay_minutes_(overlay_minutes), min_db_(settings.min_db_power), max_db_(settings.max_db_power),
      overlay_(settings.sef_overlay), clock_(settings.clock)
{
    // The panel's own image stays empty (no columns): the matrix is drawn per frame.
    // Its rows and top bin still set the frequency span and ticks.
    DSAMatrix shape;
    shape.rows = settings.num_frequency_points;
    shape.f_top = settings.f_top;
    panel_->set_matrix(shape);

    if (overlay_ && !overlay_minutes.empty() && overlay_minutes.front() < panel_->left_minutes()) {
        const double left = overlay_minutes.front();
        panel_->time_axis()->setRange(left, 0);
        panel_->axis_rect()->axis(QCPAxis::atTop)->setRange(left, 0);
    }
}

void DSAAnimationSpectrogramPanel::set_style(const PlotStyle& style)
{
    panel_->set_style(style);
    hide_axis_lines(*panel_->axis_rect());
    if (clock_) hide_static_time_ticks(*panel_->time_axis());
}

QRectF DSAAnimationSpectrogramPanel::image_rect() const
{
    const QCPAxis* time = panel_->time_axis();
    const QCPAxis* freq = panel_->frequency_axis();
    return QRectF(QPointF(time->coordToPixel(panel_->left_minutes()),
                          freq->coordToPixel(panel_->top_frequency())),
                  QPointF(time->coordToPixel(0), freq->coordToPixel(0)))
        .normalized();
}

void DSAAnimationSpectrogramPanel::draw_dynamic(QPainter& painter, const PlotStyle& style,
                                                const DSAAnimationData& data)
{
    const QRectF target = image_rect();
    const QSize size(static_cast<int>(std::lround(target.width())),
                     static_cast<int>(std::lround(target.height())));
    if (!image_valid_ || image_.size() != size) {
        image_ = resample_dsa(data.spectrogram, size, min_db_, max_db_, data.spectrogram_no_data);
        image_valid_ = true;
    }
    const QRect clip = panel_->axis_rect()->rect();
    painter.save();
    painter.setClipRect(clip);
    if (!image_.isNull())
        painter.drawImage(
            QPoint(static_cast<int>(std::lround(target.left())), static_cast<int>(std::lround(target.top()))),
            image_);
    painter.restore();
    if (overlay_)
        draw_axis_line(painter, *panel_->axis_rect(), overlay_minutes_, data.overlay_hz, Qt::white,
                       style.px(3.0));
    // Placed per frame from the window's end, so they scroll with the columns.
    if (!data.annotation_marks.empty()) {
        painter.save();
        painter.setClipRect(clip);
        paint_annotation_marks(painter, *panel_->time_axis(), data.annotation_marks);
        painter.restore();
    }
    draw_panel_frame(painter, clip, style);
    if (clock_) {
        ClockAxis clock = *clock_;
        clock.zero_s = data.window_end_s;
        clock.seconds_per_unit = 60;
        paint_clock_ticks(painter, *panel_->time_axis(), clock, style);
    }
}
