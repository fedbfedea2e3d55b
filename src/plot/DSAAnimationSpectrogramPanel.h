#pragma once
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

#include "plot/DSAAnimationPanel.h"
#include "plot/DSAPanel.h"
#include "recording/ClockTime.h"

class QCPAxisRect;
class ArtefactStrip;

class QCustomPlot;
class QCPLayoutGrid;
struct DSAAnimationSettings;

// The scrolling DSA: the still image's DSA panel (axes, ticks, colour bar) with the
// matrix drawn per frame over the cached background, and the SEF overlay (a white
// line 3 pt wide, at the SEF's own frequency on the panel's upward axis) when on.
//
// When the overlay's first point lies left of the image's whole-minute edge (T_slow
// not a whole number of minutes, or not a multiple of T_fast), the time axis reaches
// back to that point; the image keeps the still image's extent.
class DSAAnimationSpectrogramPanel : public DSAAnimationPanel {
public:
    // `grid`: empty, in the plot's layout. `overlay_minutes`: the overlay's positions,
    // kept by the figure for the panel's life.
    // `side`: 0 shows data's left (or only) DSA, 1 the right one of the two-panel
    // displays (flipped when mirrored, its colour bar's room kept but blank).
    DSAAnimationSpectrogramPanel(QCustomPlot& plot, QCPLayoutGrid& grid, const DSAAnimationSettings& settings,
                                 const std::vector<double>& overlay_minutes, int side = 0);
    ~DSAAnimationSpectrogramPanel() override;

    QCPAxisRect* axis_rect() const override { return panel_->axis_rect(); }
    void set_style(const PlotStyle& style) override;
    void draw_dynamic(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const override;

    DSAPanel& dsa_panel() { return *panel_; }
    // Where the matrix is drawn, in figure pixels (the plot laid out).
    QRectF image_rect() const;

    // The strip of artefact marks under the DSA (null without one).
    QCPAxisRect* strip_rect() const { return strip_; }

private:
    void draw_strip(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const;

    std::unique_ptr<DSAPanel> panel_;
    int side_ = 0;
    bool asymmetry_ = false;
    QCPAxisRect* strip_ = nullptr;
    std::unique_ptr<ArtefactStrip> strip_parts_;
    class QCPLegend* legend_ = nullptr;  // owned by the plot  // the strip's static parts (owned by the plot)
    const std::vector<double>& overlay_minutes_;
    double min_db_, max_db_;
    bool overlay_;
    bool panel_settings_flipped_;
    std::optional<ClockAxis> clock_;
};
