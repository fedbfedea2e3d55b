#pragma once
#include <QString>
#include <memory>

#include "figure/Figure.h"
#include "plot/DSAPanel.h"

class QCustomPlot;
class TitleLine;

// The still DSA image: one DSA panel with its colour bar filling the figure, laid out
// tightly (labels, tick labels and the bar inside the figure with a small border).
class DSAImageFigure : public Figure {
public:
    // font_size: points of the axis labels and the colour bar label. Tick labels keep
    // the default size. Throws std::runtime_error for an empty colour range.
    DSAImageFigure(const DSAMatrix& matrix, const DSAPanelSettings& settings, double font_size);
    ~DSAImageFigure() override;

    void paint(QPainter& painter, const QSize& pixels, double dpi) override;
    // Lays the figure out without painting, so positions can be read in figure pixels.
    void layout(const QSize& pixels, double dpi);

    DSAPanel& panel() { return *panel_; }
    QCustomPlot& plot() { return *plot_; }
    // One line above the panels (none by default); call before the first paint.
    void set_title(const QString& text);

private:
    void prepare(const QSize& pixels, double dpi);

    std::unique_ptr<QCustomPlot> plot_;
    std::unique_ptr<TitleLine> title_;
    std::unique_ptr<DSAPanel> panel_;
    double font_size_;
};
