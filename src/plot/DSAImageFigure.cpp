/*
 * Draws one DSA matrix as a still figure, with an optional title. The constructor builds the panel
 * in the plot's top-level grid; paint() and layout() both go through prepare(), which sets styles,
 * border and layout for the given size and dpi.
 */
#include "plot/DSAImageFigure.h"

#include <qcustomplot.h>

#include "plot/PlotPainter.h"
#include "plot/TitleLine.h"

DSAImageFigure::DSAImageFigure(const DSAMatrix& matrix, const DSAPanelSettings& settings, double font_size)
    : plot_(std::make_unique<QCustomPlot>()), font_size_(font_size)
{
    // Removes QCustomPlot's default axis rect, since the panel needs an empty grid.
    plot_->plotLayout()->clear();
    plot_->setBackground(Qt::white);
    panel_ = std::make_unique<DSAPanel>(*plot_, *plot_->plotLayout(), settings);
    panel_->set_matrix(matrix);
}

void DSAImageFigure::set_title(const QString& text) { title_ = std::make_unique<TitleLine>(*plot_, text); }

DSAImageFigure::~DSAImageFigure()
{
    panel_.reset();  // disconnects from the plot before the plot goes
}

void DSAImageFigure::prepare(const QSize& pixels, double dpi)
{
    PlotStyle style;
    style.dpi = dpi;
    style.label_pt = font_size_;
    style.tick_pt = PlotStyle::kDefaultTickPt;
    panel_->set_style(style);
    if (title_) title_->set_style(style, pixels.width());
    const int pad = style.figure_pad();
    QCPLayoutGrid* layout = plot_->plotLayout();
    // With automatic margins left on, the layout would replace the border set next.
    layout->setAutoMargins(QCP::msNone);
    layout->setMargins(QMargins(pad, pad, pad, pad));
    // Comes last because it uses the styles and margins set above; the panel resamples its image
    // once the plot is laid out.
    layout_plot(*plot_, pixels);
}

void DSAImageFigure::layout(const QSize& pixels, double dpi) { prepare(pixels, dpi); }

void DSAImageFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    prepare(pixels, dpi);
    paint_plot(*plot_, painter, pixels);
}
