/*
 * Draws a DSA image that moves on with the frames over axes that stay put. The constructor builds
 * those axes through DSAPanel and, on request, a strip for artefact marks with a legend. set_style
 * must come before a layout, and draw_dynamic after it, because pixel positions are read off the
 * laid-out axes. A paint goes from the image through SEF lines, annotation marks, frame and clock
 * ticks to the strip, later items covering earlier ones. Side 1 takes the right-hand matrix, SEF
 * line and artefact flags, while both sides share the gap flags.
 */
#include "plot/DSAAnimationSpectrogramPanel.h"

#include <qcustomplot.h>

#include <QPainter>

#include <algorithm>

#include "figure/NoDataColour.h"
#include "plot/AnnotationMarkers.h"
#include "plot/ArtefactStrip.h"
#include "plot/AsymmetryColormap.h"
#include "plot/AxisLineRaster.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAResampler.h"
#include "plot/ScrollingClockAxis.h"
#include "spectral/ArtefactDetector.h"

namespace {
// Translates the figure's settings for one side. In the asymmetry display the limits are
// symmetrical, so a range of 10 gives -10 to 10 dB and equal sides fall in the middle of the
// colours.
DSAPanelSettings panel_settings(const DSAAnimationSettings& s, int side)
{
    DSAPanelSettings p;
    p.T_slow = s.T_slow;
    p.min_db_power = s.asymmetry ? -s.asym_range_db : s.min_db_power;
    p.max_db_power = s.asymmetry ? s.asym_range_db : s.max_db_power;
    p.max_plot_frequency = s.max_plot_frequency;
    p.asymmetry_colours = s.asymmetry;
    p.flipped = s.mirrored && side == 1;
    p.colour_bar_visible = side == 0;
    return p;
}

// The SEF lines over the asymmetry DSA, whose white middle would hide a white line.
const QColor kLeftSEFOnAsymmetry(0, 0, 0);
const QColor kRightSEFOnAsymmetry(90, 0, 140);
}  // namespace

// The panel is built first, since the strip and the time range take their left edge from it. The
// limits kept for the per-frame image come from the same panel_settings as the panel's own, so
// image and colour bar agree.
DSAAnimationSpectrogramPanel::DSAAnimationSpectrogramPanel(QCustomPlot& plot, QCPLayoutGrid& grid,
                                                           const DSAAnimationSettings& settings,
                                                           const std::vector<double>& overlay_minutes,
                                                           int side)
    : panel_(std::make_unique<DSAPanel>(plot, grid, panel_settings(settings, side))), side_(side),
      asymmetry_(settings.asymmetry), overlay_minutes_(overlay_minutes),
      min_db_(panel_settings(settings, side).min_db_power),
      max_db_(panel_settings(settings, side).max_db_power), overlay_(settings.sef_overlay),
      panel_settings_flipped_(settings.mirrored && side == 1), clock_(settings.clock)
{
    if (settings.artefact_strips) {
        strip_parts_ = std::make_unique<ArtefactStrip>(plot, panel_->left_minutes());
        strip_ = strip_parts_->axis_rect();
        grid.addElement(1, 0, strip_);
        grid.setRowStretchFactor(1, 0.12);
        // The left edge joins the figure's group of panels; the right one the panel's.
        auto* group = new QCPMarginGroup(&plot);
        // A shared right margin makes both rects end at the same pixel, which keeps an artefact
        // mark under the DSA column it belongs to.
        panel_->axis_rect()->setMarginGroup(QCP::msRight, group);
        strip_->setMarginGroup(QCP::msRight, group);
        // One legend, under the lowest DSA panel's strip.
        if (side == settings.dsa_sides - 1) {
            auto* legend = new QCPLegend;
            auto* legend_row = new QCPLayoutGrid;  // as wide as its entries, at the left
            // The row joins the grid before the legend joins the row: both are created without a
            // plot and take it from their parent. The legend needs its plot by the time setLayer
            // looks up the layer and the bars add themselves.
            grid.addElement(2, 0, legend_row);
            grid.setRowStretchFactor(2, 0.001);
            legend_row->addElement(0, 0, legend);
            legend_row->addElement(0, 1, new QCPLayoutElement(&plot));
            legend_row->setColumnStretchFactor(0, 0.001);
            legend->setLayer(QStringLiteral("legend"));
            for (QCPBars* bars : strip_parts_->bars()) bars->addToLegend(legend);
            // Set once the entries are in, which rearranges them side by side in one row.
            legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
            legend->setBorderPen(Qt::NoPen);
            legend_ = legend;
        }
    }
    // The panel's own image stays empty (no columns): the matrix is drawn per frame.
    // Its rows and top bin still set the frequency span and ticks.
    DSAMatrix shape;
    shape.rows = settings.num_frequency_points;
    shape.f_top = settings.f_top;
    panel_->set_matrix(shape);

    // For an image edge at -20 min and a first point at -20.5, the axis becomes -20.5 to 0. The
    // top axis follows so that its ticks still match.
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
    if (strip_parts_) strip_parts_->set_style(style);
    if (legend_) {
        legend_->setFont(style.tick_font());
        legend_->setIconSize(style.ipx(14), style.ipx(7));
        legend_->setMargins(QMargins(0, style.ipx(1), 0, 0));
    }
}

// Defined here because the header merely declares ArtefactStrip, and destroying the unique_ptr
// needs the complete type.
DSAAnimationSpectrogramPanel::~DSAAnimationSpectrogramPanel() = default;

// Paints the flagged columns, one row per kind, so a column with several kinds has a mark in
// several rows. Without flags the strip stays white inside its frame.
void DSAAnimationSpectrogramPanel::draw_strip(QPainter& painter, const PlotStyle& style,
                                              const DSAAnimationData& data) const
{
    const std::vector<uint8_t>& flags = side_ == 1 ? data.artefacts_right : data.artefacts;
    const QCPAxis* x = strip_->axis(QCPAxis::atBottom);
    const QCPAxis* y = strip_->axis(QCPAxis::atLeft);
    const double left = panel_->left_minutes();
    // Minutes per column: a left edge of -20 and 480 flags give 20 / 480 min, or 2.5 s, and the
    // last column ends at 0.
    const double width = flags.empty() ? 0 : -left / static_cast<double>(flags.size());
    painter.save();
    painter.setClipRect(strip_->rect());
    painter.fillRect(strip_->rect(), Qt::white);
    for (size_t c = 0; c < flags.size(); ++c) {
        if (!flags[c]) continue;
        for (int k = 0; k < kArtefactKinds; ++k) {
            if (!has_artefact(flags[c], kArtefactKindList[static_cast<size_t>(k)])) continue;
            const QPointF a(x->coordToPixel(left + static_cast<double>(c) * width), y->coordToPixel(k));
            const QPointF b(x->coordToPixel(left + static_cast<double>(c + 1) * width),
                            y->coordToPixel(k + 1));
            // normalized() gives a valid rectangle whichever way the vertical axis runs.
            painter.fillRect(QRectF(a, b).normalized(), artefact_colour(k));
        }
    }
    painter.restore();
    draw_panel_frame(painter, strip_->rect(), style);
}

// Spans the image's own extent, which is narrower than the axis rect when the time axis was
// stretched. On a 615 px axis from -20.5 to 0, an image from -20 starts 15 px in and is 600 px
// wide.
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
                                                const DSAAnimationData& data) const
{
    const QRectF target = image_rect();
    // Whole pixels, as the image is drawn unscaled at a rounded corner.
    const QSize size(static_cast<int>(std::lround(target.width())),
                     static_cast<int>(std::lround(target.height())));
    // Made from the matrix at every paint: every frame update changes it.
    const DSAMatrix& matrix = side_ == 1 ? data.spectrogram_right : data.spectrogram;
    QImage image = asymmetry_ ? resample_dsa(matrix, size, min_db_, max_db_, data.spectrogram_no_data,
                                             asymmetry_colour_table())
                              : resample_dsa(matrix, size, min_db_, max_db_, data.spectrogram_no_data);
    // Masked columns are NaN: the colour of no data shows through.
    if (image.hasAlphaChannel()) {
        QImage filled(image.size(), QImage::Format_RGB32);
        filled.fill(QColor(kNoDataRgb));
        QPainter fill(&filled);
        fill.drawImage(0, 0, image);
        // The painter must let go of `filled` before its pixels move into `image`.
        fill.end();
        image = std::move(filled);
    }
    // The matrix has its highest frequency first; on the flipped panel that belongs at the bottom,
    // so the rows are reversed.
    if (panel_settings_flipped_) image = image.mirrored(false, true);
    const QRect clip = panel_->axis_rect()->rect();
    painter.save();
    painter.setClipRect(clip);
    if (!image.isNull())
        painter.drawImage(
            QPoint(static_cast<int>(std::lround(target.left())), static_cast<int>(std::lround(target.top()))),
            image);
    painter.restore();
    // The asymmetry display has a single panel for both sides, hence two lines; otherwise a panel
    // shows the line of its own side.
    if (overlay_ && asymmetry_) {
        draw_axis_line(painter, *panel_->axis_rect(), overlay_minutes_, data.overlay_hz, kLeftSEFOnAsymmetry,
                       style.px(2.0));
        draw_axis_line(painter, *panel_->axis_rect(), overlay_minutes_, data.overlay_hz_right,
                       kRightSEFOnAsymmetry, style.px(2.0));
    } else if (overlay_) {
        draw_axis_line(painter, *panel_->axis_rect(), overlay_minutes_,
                       side_ == 1 ? data.overlay_hz_right : data.overlay_hz, Qt::white, style.px(3.0));
    }
    // Placed per frame from the window's end, so they scroll with the columns.
    if (!data.annotation_marks.empty()) {
        painter.save();
        painter.setClipRect(clip);
        paint_annotation_marks(painter, *panel_->time_axis(), data.annotation_marks);
        painter.restore();
    }
    // Drawn with the clip lifted, because the frame reaches outside the axis rect.
    draw_panel_frame(painter, clip, style);
    if (clock_) {
        // A copy, so that painting leaves the member alone. This axis is in minutes: with a window
        // end of 1500 s, the position -2 stands for 1380 s.
        ClockAxis clock = *clock_;
        clock.zero_s = data.window_end_s;
        clock.seconds_per_unit = 60;
        paint_clock_ticks(painter, *panel_->time_axis(), clock, style);
    }
    if (strip_) draw_strip(painter, style, data);
}
