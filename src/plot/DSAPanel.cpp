#include "plot/DSAPanel.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "figure/JetColormap.h"
#include "plot/AsymmetryColormap.h"
#include "plot/AxisStyle.h"
#include "plot/ColorBarLabel.h"
#include "plot/DSACellImage.h"
#include "plot/DSAResampler.h"
#include "plot/JetGradient.h"
#include "spectral/FrequencyConventions.h"

namespace {

// A colour scale that takes its top and bottom margins from the panel's margin group
// without feeding its own back in: QCustomPlot's default offers the element's current
// margin, so margins could only grow from one layout to the next (a 4K layout would
// leave a 1080p one with the 4K margins).
class PanelColorScale : public QCPColorScale {
public:
    using QCPColorScale::QCPColorScale;

protected:
    int calculateAutoMargin(QCP::MarginSide side) override
    {
        return QCP::getMarginValue(minimumMargins(), side);
    }
};

}  // namespace

DSAPanel::DSAPanel(QCustomPlot& plot, QCPLayoutGrid& grid, const DSAPanelSettings& settings)
    : plot_(plot), grid_(grid), settings_(settings)
{
    if (!(settings.min_db_power < settings.max_db_power))
        throw std::runtime_error("Empty colour range: min_db_power (" +
                                 std::to_string(settings.min_db_power) + " dB) must be below max_db_power (" +
                                 std::to_string(settings.max_db_power) + " dB).");

    axis_rect_ = new QCPAxisRect(&plot, true);
    color_scale_ = new PanelColorScale(&plot);
    bar_label_ = new ColorBarLabel(&plot, color_scale_);
    grid.addElement(0, 0, axis_rect_);
    grid.addElement(0, 1, color_scale_);
    grid.addElement(0, 2, bar_label_);
    grid.setColumnSpacing(0);
    grid.setColumnStretchFactor(0, 1);
    grid.setColumnStretchFactor(1, 0.01);
    grid.setColumnStretchFactor(2, 0.01);

    // The bar spans exactly the panel's height.
    auto* group = new QCPMarginGroup(&plot);
    axis_rect_->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    color_scale_->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    color_scale_->setMinimumMargins(QMargins(0, 0, 0, 0));

    QCPAxis* x = axis_rect_->axis(QCPAxis::atBottom);
    QCPAxis* y = axis_rect_->axis(QCPAxis::atLeft);
    x->setLabel(QStringLiteral("Time (min)"));
    y->setLabel(QStringLiteral("Frequency (Hz)"));
    y->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerText));

    // Whole minutes of the slow window, truncated as the time axis is defined; a
    // window under one minute would have no width, so it keeps its true length.
    left_minutes_ = -static_cast<double>(static_cast<long long>(settings.T_slow / 60.0));
    if (left_minutes_ == 0) left_minutes_ = settings.T_slow > 0 ? -settings.T_slow / 60.0 : -1.0;
    x->setRange(left_minutes_, 0);
    axis_rect_->axis(QCPAxis::atTop)->setRange(left_minutes_, 0);

    image_ = new DSACellImage(x, y);
    image_->setAntialiased(false);

    // The frame lies over the image, as a figure's spines do.
    axis_rect_->setLayer(QStringLiteral("background"));
    for (QCPAxis* axis : axis_rect_->axes()) axis->setLayer(QStringLiteral("axes"));
    image_->setLayer(QStringLiteral("main"));

    color_scale_->setType(QCPAxis::atRight);
    color_scale_->setGradient(settings.asymmetry_colours ? asymmetry_gradient() : jet_gradient());
    color_scale_->setVisible(settings.colour_bar_visible);
    bar_label_->setVisible(settings.colour_bar_visible);
    if (settings.flipped)
        for (auto side : {QCPAxis::atLeft, QCPAxis::atRight}) axis_rect_->axis(side)->setRangeReversed(true);
    color_scale_->setDataRange(QCPRange(settings.min_db_power, settings.max_db_power));
    color_scale_->setRangeDrag(false);
    color_scale_->setRangeZoom(false);

    layout_hook_ = QObject::connect(&plot, &QCustomPlot::afterLayout, [this] { after_layout(); });

    DSAMatrix empty;
    set_matrix(empty);
    set_style(style_);
}

DSAPanel::~DSAPanel() { QObject::disconnect(layout_hook_); }

QCPAxis* DSAPanel::time_axis() const { return axis_rect_->axis(QCPAxis::atBottom); }
QCPAxis* DSAPanel::frequency_axis() const { return axis_rect_->axis(QCPAxis::atLeft); }

void DSAPanel::set_style(const PlotStyle& style)
{
    style_ = style;
    apply_axes_style(*axis_rect_, style);
    // The colour bar keeps the default tick label size: only the panel's own axes
    // take a chosen tick size.
    PlotStyle bar_style = style;
    bar_style.tick_pt = PlotStyle::kDefaultTickPt;
    QCPAxisRect* bar_rect = color_scale_->axis()->axisRect();
    for (auto side : {QCPAxis::atLeft, QCPAxis::atRight, QCPAxis::atTop, QCPAxis::atBottom})
        apply_axis_style(*bar_rect->axis(side), bar_style, side == QCPAxis::atRight);
    bar_label_->set_text(settings_.asymmetry_colours ? QStringLiteral("L - R (dB)")
                                                     : QStringLiteral("Power (dB)"),
                         style.label_font(), style.label_pad());
    // The top tick label is centred on the top edge: leave it room above the frame.
    const int half_tick_label = (QFontMetrics(style.tick_font()).height() + 1) / 2;
    const int gap = axis_rect_->minimumMargins().right();  // kept; the layout sets it
    axis_rect_->setMinimumMargins(QMargins(0, half_tick_label, gap, 0));
}

void DSAPanel::set_matrix(const DSAMatrix& matrix)
{
    matrix_ = matrix;
    top_frequency_ = frequency_axis_top(matrix.f_top, settings_.max_plot_frequency);
    ticks_ = dsa_frequency_ticks(matrix.f_top, settings_.max_plot_frequency);

    auto* ticker = static_cast<QCPAxisTickerText*>(frequency_axis()->ticker().data());
    ticker->clear();
    for (const auto& tick : ticks_) ticker->addTick(tick.frequency, tick.label);
    frequency_axis()->setRange(0, top_frequency_);
    axis_rect_->axis(QCPAxis::atRight)->setRange(0, top_frequency_);
    image_valid_ = false;
}

void DSAPanel::after_layout()
{
    if (relayout_running_) return;
    // The reference look: a gap of 1/20 of the panel's width before the bar, and a
    // bar 1/20 as wide as it is tall.
    const int gap = static_cast<int>(std::lround(0.05 * grid_.rect().width()));
    const int bar = std::max(1, static_cast<int>(std::lround(axis_rect_->rect().height() / 20.0)));
    const QMargins margins = axis_rect_->minimumMargins();
    if (margins.right() != gap || color_scale_->barWidth() != bar) {
        axis_rect_->setMinimumMargins(QMargins(margins.left(), margins.top(), gap, margins.bottom()));
        color_scale_->setBarWidth(bar);
        relayout_running_ = true;
        QCPLayoutGrid* layout = plot_.plotLayout();
        layout->update(QCPLayoutElement::upPreparation);
        layout->update(QCPLayoutElement::upMargins);
        layout->update(QCPLayoutElement::upLayout);
        relayout_running_ = false;
    }
    refresh_image();
}

void DSAPanel::refresh_image()
{
    const QSize size = axis_rect_->rect().size();
    if (image_valid_ && size == image_size_) return;
    image_size_ = size;
    image_valid_ = true;

    QImage image =
        settings_.asymmetry_colours
            ? resample_dsa(matrix_, size, settings_.min_db_power, settings_.max_db_power, no_data_columns_,
                           asymmetry_colour_table())
            : resample_dsa(matrix_, size, settings_.min_db_power, settings_.max_db_power, no_data_columns_);
    // Drawn over the extent as it is: a reversed axis needs the rows reversed too.
    if (settings_.flipped) image = image.mirrored(false, true);
    image_->set_image(std::move(image), left_minutes_, top_frequency_);
}
