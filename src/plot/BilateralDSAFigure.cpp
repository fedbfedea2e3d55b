#include "plot/BilateralDSAFigure.h"

#include <qcustomplot.h>

#include <cmath>
#include <stdexcept>

#include "figure/NoDataColour.h"
#include "plot/PlotPainter.h"
#include "plot/TitleLine.h"

namespace {
// Share of a panel's height that its artefact strip takes.
constexpr double kStripStretch = 0.05;
}  // namespace

BilateralDSAFigure::BilateralDSAFigure(const std::vector<DisplayPanelData>& panels,
                                       const DisplayFigureOptions& options)
    : plot_(std::make_unique<QCustomPlot>()), options_(options)
{
    if (panels.empty()) throw std::runtime_error("A display needs at least one DSA panel.");
    plot_->plotLayout()->clear();
    plot_->setBackground(Qt::white);
    auto* align = new QCPMarginGroup(plot_.get());
    QCPLayoutGrid* top = plot_->plotLayout();
    top->setRowSpacing(0);
    for (size_t i = 0; i < panels.size(); ++i) {
        auto* grid = new QCPLayoutGrid;
        top->addElement(static_cast<int>(i), 0, grid);
        grid->setRowSpacing(0);
        DSAPanelSettings settings = options.settings;
        settings.flipped = options.mirrored && i == 1;
        settings.colour_bar_visible = i == 0;
        panels_.push_back(std::make_unique<DSAPanel>(*plot_, *grid, settings));
        DSAPanel& panel = *panels_.back();
        // Only the shape until the layout is settled (prepare): the picture is then
        // resampled once, at its final size.
        DSAMatrix shape;
        shape.rows = panels[i].matrix.rows;
        shape.f_top = panels[i].matrix.f_top;
        panel.set_matrix(shape);
        matrices_.push_back(panels[i].matrix);
        panel.axis_rect()->setMarginGroup(QCP::msLeft | QCP::msRight, align);
        panel.axis_rect()->setBackground(QBrush(QColor(kNoDataRgb)));

        auto* title = new QCPItemText(plot_.get());
        title->setClipAxisRect(panel.axis_rect());
        title->setClipToAxisRect(true);
        title->position->setType(QCPItemPosition::ptAxisRectRatio);
        title->position->setAxisRect(panel.axis_rect());
        title->position->setCoords(0.005, settings.flipped ? 0.98 : 0.02);
        title->setPositionAlignment(Qt::AlignLeft | (settings.flipped ? Qt::AlignBottom : Qt::AlignTop));
        title->setText(panels[i].title);
        title->setColor(Qt::black);
        title->setBrush(QBrush(QColor(255, 255, 255, 210)));
        titles_.push_back(title);

        if (!options.show_artefacts) continue;
        strips_.push_back(std::make_unique<ArtefactStrip>(*plot_, panel.left_minutes()));
        ArtefactStrip& strip = *strips_.back();
        strip.set_flags(panels[i].artefacts);
        strip.axis_rect()->setMarginGroup(QCP::msLeft | QCP::msRight, align);
        // Above the upper half of the mirrored display, so that the halves meet at 0 Hz.
        const bool above = options.mirrored && i == 0 && panels.size() > 1;
        if (above) {
            grid->insertRow(0);
            grid->addElement(0, 0, strip.axis_rect());
        } else {
            grid->addElement(1, 0, strip.axis_rect());
        }
        grid->setRowStretchFactor(above ? 0 : 1, kStripStretch);
        grid->setRowStretchFactor(above ? 1 : 0, 1);
    }
    if (options.show_artefacts) {
        // One legend for every strip: the first strip's four kinds, in a row.
        legend_ = new QCPLegend;
        const int row = top->rowCount();
        // Its own row, as wide as its entries, at the left; the rest of the row is blank.
        auto* legend_row = new QCPLayoutGrid;
        top->addElement(row, 0, legend_row);
        top->setRowStretchFactor(row, 0.001);
        legend_row->addElement(0, 0, legend_);
        legend_row->addElement(0, 1, new QCPLayoutElement(plot_.get()));
        legend_row->setColumnStretchFactor(0, 0.001);
        legend_row->setColumnStretchFactor(1, 1);
        legend_->setLayer(QStringLiteral("legend"));
        for (QCPBars* bars : strips_.front()->bars()) bars->addToLegend(legend_);
        legend_->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        legend_->setBorderPen(Qt::NoPen);
    }
}

void BilateralDSAFigure::set_title(const QString& text)
{
    title_ = std::make_unique<TitleLine>(*plot_, text);
}

BilateralDSAFigure::~BilateralDSAFigure()
{
    panels_.clear();  // disconnect from the plot before the plot goes
    strips_.clear();
}

void BilateralDSAFigure::prepare(const QSize& pixels, double dpi)
{
    PlotStyle style;
    style.dpi = dpi;
    style.label_pt = options_.font_size;
    style.tick_pt = PlotStyle::kDefaultTickPt;
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->set_style(style);
        // One time axis, under the lowest panel.
        if (i + 1 < panels_.size()) {
            QCPAxis* time = panels_[i]->time_axis();
            time->setTickLabels(false);
            time->setLabel(QString());
        }
        titles_[i]->setFont(style.font(style.label_pt * 0.7));
        titles_[i]->setPadding(QMargins(style.ipx(2), style.ipx(1), style.ipx(2), style.ipx(1)));
    }
    for (auto& strip : strips_) strip->set_style(style);
    if (title_) title_->set_style(style, pixels.width());
    if (options_.show_artefacts) {
        legend_->setFont(style.tick_font());
        legend_->setIconSize(style.ipx(14), style.ipx(7));
        legend_->setMargins(QMargins(0, style.ipx(2), 0, 0));
        // As wide as its four entries, not the figure: the cell places it at the left.
        legend_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        legend_->setMaximumSize(legend_->minimumOuterSizeHint());
    }
    const int pad = style.figure_pad();
    QCPLayoutGrid* layout = plot_->plotLayout();
    layout->setAutoMargins(QCP::msNone);
    layout->setMargins(QMargins(pad, pad, pad, pad));
    layout_plot(*plot_, pixels);
    balance_heights(pixels);
    if (!matrices_.empty()) {
        for (size_t i = 0; i < panels_.size(); ++i) {
            // Masked columns (NaN) are no data: drawn as gaps are, their neighbours not
            // blended into them.
            DSAMatrix& m = matrices_[i];
            std::vector<bool> no_data(static_cast<size_t>(m.cols), false);
            bool any = false;
            for (int c = 0; c < m.cols && m.rows > 0; ++c)
                if (std::isnan(m.at(0, c))) {
                    any = no_data[static_cast<size_t>(c)] = true;
                    // Finite, so that a neighbour's blend (weight 0) cannot turn NaN.
                    for (int r = 0; r < m.rows; ++r) m.at(r, c) = 0;
                }
            panels_[i]->set_matrix(m);
            if (any) panels_[i]->no_data_columns() = std::move(no_data);
        }
        matrices_.clear();
        layout_plot(*plot_, pixels);
    }
}

// Only the lowest panel carries the time axis, so equal rows would make it the
// shorter: share the rows' height so that the panels come out equally tall (and
// their colour bars, whose widths follow the height, equally wide).
void BilateralDSAFigure::balance_heights(const QSize& pixels)
{
    if (panels_.size() < 2) return;
    QCPLayoutGrid* top = plot_->plotLayout();
    double outer_total = 0, fixed_total = 0;
    std::vector<double> fixed;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const double outer = top->element(panel_row(i), 0)->outerRect().height();
        const double inner = panels_[i]->axis_rect()->rect().height();
        outer_total += outer;
        fixed.push_back(outer - inner);
        fixed_total += outer - inner;
    }
    const double each = (outer_total - fixed_total) / static_cast<double>(panels_.size());
    if (!(each > 0)) return;
    bool changed = false;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const double wanted = each + fixed[i];
        if (std::abs(wanted - top->element(panel_row(i), 0)->outerRect().height()) < 0.5) continue;
        top->setRowStretchFactor(panel_row(i), wanted);
        changed = true;
    }
    if (changed) layout_plot(*plot_, pixels);
}

void BilateralDSAFigure::layout(const QSize& pixels, double dpi) { prepare(pixels, dpi); }

void BilateralDSAFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    prepare(pixels, dpi);
    paint_plot(*plot_, painter, pixels);
}
