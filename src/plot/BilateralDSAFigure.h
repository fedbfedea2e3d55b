#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "figure/Figure.h"
#include "plot/ArtefactStrip.h"
#include "plot/DSAPanel.h"

class QCustomPlot;
class TitleLine;

// One DSA of a display: its matrix (NaN cells are no data), a title drawn in its top
// left corner, and the artefact flags of its columns.
struct DisplayPanelData {
    DSAMatrix matrix;
    QString title;
    std::vector<uint8_t> artefacts;  // one per column, or none
};

struct DisplayFigureOptions {
    DSAPanelSettings settings;  // the first panel's; the others take it with their own flags
    double font_size = 18;      // points of the axis and colour bar labels
    bool mirrored = false;      // the second panel flipped: both meet at 0 Hz
    bool show_artefacts = false;
};

// The still of the displays beyond the single channel (and of the single channel with
// artefacts): one or two DSA panels stacked on one time axis, labelled only under the
// lowest, one visible colour bar, and under each panel (above the upper one when
// mirrored, so that the halves meet) a strip of artefact marks with one legend.
// Cells of no data show kNoDataRgb.
class BilateralDSAFigure : public Figure {
public:
    // Throws std::runtime_error for an empty colour range or no panel.
    BilateralDSAFigure(const std::vector<DisplayPanelData>& panels, const DisplayFigureOptions& options);
    ~BilateralDSAFigure() override;

    void paint(QPainter& painter, const QSize& pixels, double dpi) override;
    void layout(const QSize& pixels, double dpi);

    int panel_count() const { return static_cast<int>(panels_.size()); }
    DSAPanel& panel(int i) { return *panels_[static_cast<size_t>(i)]; }
    ArtefactStrip* strip(int i) { return strips_.empty() ? nullptr : strips_[static_cast<size_t>(i)].get(); }
    QCustomPlot& plot() { return *plot_; }
    // One line above the panels (none by default); call before the first paint.
    void set_title(const QString& text);

private:
    void prepare(const QSize& pixels, double dpi);
    void balance_heights(const QSize& pixels);

    // The plot layout's row of panel i.
    int panel_row(size_t i) const { return static_cast<int>(i) + (title_ ? 1 : 0); }

    std::unique_ptr<QCustomPlot> plot_;
    std::unique_ptr<TitleLine> title_;
    std::vector<std::unique_ptr<DSAPanel>> panels_;
    std::vector<std::unique_ptr<ArtefactStrip>> strips_;
    std::vector<class QCPItemText*> titles_;
    class QCPLegend* legend_ = nullptr;  // owned by the plot; with artefacts only
    DisplayFigureOptions options_;
    std::vector<DSAMatrix> matrices_;  // shown from the first layout on
};
