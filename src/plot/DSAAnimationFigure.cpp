/*
 * Draws animation frames in two layers. The constructor builds the panels top to bottom and fills
 * data_ with the state before any update; prepare styles them, lays out the plot and paints its
 * static parts into background_, which is reused until the size, dpi or title changes. A frame is
 * then a copy of that image with each panel's moving parts drawn over it. paint does both steps,
 * while paint_frame is const and cannot lay out, so layout or paint must have run before it.
 */
#include "plot/DSAAnimationFigure.h"

#include <qcustomplot.h>

#include <QPainter>

#include <stdexcept>
#include <string>

#include "plot/DSAAnimationSEFPanel.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "plot/DSAAnimationSpectrumPanel.h"
#include "plot/DSAAnimationTimePanel.h"
#include "plot/PlotPainter.h"
#include "plot/TitleLine.h"

DSAAnimationFigure::DSAAnimationFigure(const DSAAnimationSettings& settings)
    : settings_(settings), plot_(std::make_unique<QCustomPlot>())
{
    if (settings.panel_count() == 0) throw std::invalid_argument("No plots configured to display.");
    // Written as a negation so that a NaN limit, which fails every comparison, is rejected too.
    if (!(settings.min_db_power < settings.max_db_power))
        throw std::invalid_argument(
            "Empty colour range: min_db_power (" + std::to_string(settings.min_db_power) +
            " dB) must be below max_db_power (" + std::to_string(settings.max_db_power) + " dB).");

    const int W = settings.num_image_frames;
    overlay_minutes_.resize(static_cast<std::size_t>(W));
    sef_seconds_.resize(static_cast<std::size_t>(W));
    for (int i = 0; i < W; ++i) {
        // Column times count up from the oldest: with T_slow 60 and T_fast 2, column 0 is at -60 s
        // (-1 min) and column 1 at -58 s. The SEF panel takes the seconds, the spectrogram
        // overlays the same times in minutes.
        sef_seconds_[static_cast<std::size_t>(i)] = -settings.T_slow + i * settings.T_fast;
        overlay_minutes_[static_cast<std::size_t>(i)] = sef_seconds_[static_cast<std::size_t>(i)] / 60.0;
    }

    // The state before the first update: the DSA at -100 dB everywhere, both SEF
    // histories at 0 Hz (the bottom of their panels), the spectrum's points at (0, 0).
    DSAMatrix& m = data_.spectrogram;
    m.rows = settings.num_frequency_points;
    m.cols = W;
    m.values.assign(static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(W), -100.0);
    m.f_top = settings.f_top;
    data_.overlay_hz.assign(static_cast<std::size_t>(W), 0.0);
    data_.sef_hz.assign(static_cast<std::size_t>(W), 0.0);
    // Two sides do not imply two DSAs: the right-hand curves are filled in either case, the right
    // matrix and its artefact flags only when dsa_sides is 2.
    if (settings.two_sides()) {
        if (settings.dsa_sides == 2) data_.spectrogram_right = m;
        data_.overlay_hz_right = data_.overlay_hz;
        data_.sef_hz_right = data_.sef_hz;
    }
    if (settings.artefact_strips) {
        data_.artefacts.assign(static_cast<std::size_t>(W), 0);
        if (settings.dsa_sides == 2) data_.artefacts_right = data_.artefacts;
    }
    if (settings.spectrum_as_scatter) {
        // A negative count becomes 0 here; cast to size_t directly, it would wrap to a huge size.
        data_.spectrum_f.assign(static_cast<std::size_t>(std::max(0, settings.initial_spectrum_points)), 0.0);
        data_.spectrum_db = data_.spectrum_f;
    }

    // Removes the axis rect that QCustomPlot creates by default, so that row 0 is free for the
    // first panel.
    plot_->plotLayout()->clear();
    plot_->setBackground(Qt::white);
    // Panels share their left edge and, row for row, their top and bottom margins, so
    // the rows' frames line up and have the same height.
    auto* rows = new QCPMarginGroup(plot_.get());
    int row = 0;
    // Puts a panel in the next row. order_ keeps a plain pointer for drawing and owned_ the
    // ownership; the pointer stays valid when owned_ grows, because the panel itself does not
    // move.
    const auto place = [&](std::unique_ptr<DSAAnimationPanel> panel) {
        plot_->plotLayout()->addElement(row++, 0, panel->axis_rect());
        order_.push_back(panel.get());
        owned_.push_back(std::move(panel));
    };
    if (settings.time_domain)
        place(std::make_unique<DSAAnimationTimePanel>(*plot_, settings.T_fast, settings.time_amplitude));
    if (settings.frequency_domain)
        place(std::make_unique<DSAAnimationSpectrumPanel>(
            *plot_, settings.max_plot_frequency, settings.min_db_power, settings.max_db_power,
            settings.outside_db_to_plot, settings.spectrum_as_scatter));
    if (settings.spectrogram) {
        for (int side = 0; side < (settings.dsa_sides == 2 ? 2 : 1); ++side) {
            auto* grid = new QCPLayoutGrid;
            // The DSA panels bypass place: each fills a grid of its own, which goes into the
            // layout before the panel is built in it.
            plot_->plotLayout()->addElement(row++, 0, grid);
            auto panel = std::make_unique<DSAAnimationSpectrogramPanel>(*plot_, *grid, settings,
                                                                        overlay_minutes_, side);
            // The colour bar joins the rows' top and bottom margins, so it stays level with its
            // frame.
            panel->dsa_panel().color_scale()->setMarginGroup(QCP::msTop | QCP::msBottom, rows);
            (side == 0 ? spectrogram_ : spectrogram_right_) = panel.get();
            order_.push_back(panel.get());
            owned_.push_back(std::move(panel));
        }
    }
    if (settings.sef_panel)
        place(std::make_unique<DSAAnimationSEFPanel>(*plot_, settings.T_slow, settings.max_plot_frequency,
                                                     sef_seconds_, settings.clock));
    for (DSAAnimationPanel* panel : order_)
        panel->axis_rect()->setMarginGroup(QCP::msLeft | QCP::msTop | QCP::msBottom, rows);
    // Either pointer is null without that DSA, and strip_rect may be null as well. A strip shares
    // the left edge only, so it does not affect the frames' top and bottom margins.
    for (DSAAnimationSpectrogramPanel* panel : {spectrogram_, spectrogram_right_})
        if (panel && panel->strip_rect()) panel->strip_rect()->setMarginGroup(QCP::msLeft, rows);
}

void DSAAnimationFigure::set_title(const QString& text)
{
    title_ = std::make_unique<TitleLine>(*plot_, text);
    // A null image makes laid_out_for false, so the next prepare starts over; paint_frame must not
    // be called before that.
    background_ = QImage();  // laid out again with the title
}

DSAAnimationFigure::~DSAAnimationFigure()
{
    owned_.clear();  // the DSA panel disconnects from the plot before the plot goes
}

void DSAAnimationFigure::prepare(const QSize& pixels, double dpi)
{
    if (laid_out_for(pixels, dpi)) return;
    style_ = PlotStyle();
    style_.dpi = dpi;
    style_.label_pt = settings_.font_size;
    style_.tick_pt = settings_.tick_size;
    // Styles go in before the layout, since fonts and tick lengths decide the margins it computes.
    for (DSAAnimationPanel* panel : order_) panel->set_style(style_);
    if (title_) title_->set_style(style_, pixels.width());
    const int pad = style_.figure_pad();
    QCPLayoutGrid* layout = plot_->plotLayout();
    layout->setRowSpacing(pad);
    layout->setAutoMargins(QCP::msNone);
    layout->setMargins(QMargins(pad, pad, pad, pad));
    layout_plot(*plot_, pixels);

    // The static parts, painted once for this size: every frame starts as a copy.
    background_ = QImage(pixels, QImage::Format_RGB32);
    background_.fill(Qt::white);
    QPainter painter(&background_);
    paint_plot(*plot_, painter, pixels);
    painter.end();
    background_size_ = pixels;
    background_dpi_ = dpi;
}

void DSAAnimationFigure::layout(const QSize& pixels, double dpi) { prepare(pixels, dpi); }

bool DSAAnimationFigure::laid_out_for(const QSize& pixels, double dpi) const
{
    // Exact comparison is enough for dpi: a caller repeating the same value hits the cache, and
    // any difference only costs a new layout.
    return !background_.isNull() && pixels == background_size_ && dpi == background_dpi_;
}

void DSAAnimationFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    prepare(pixels, dpi);
    paint_frame(painter, data_);
}

void DSAAnimationFigure::paint_frame(QPainter& painter, const DSAAnimationData& data) const
{
    // Covers the previous frame completely, as the background is opaque; nothing needs erasing
    // before the panels draw.
    painter.drawImage(QPoint(0, 0), background_);
    for (const DSAAnimationPanel* panel : order_) panel->draw_dynamic(painter, style_, data);
}
