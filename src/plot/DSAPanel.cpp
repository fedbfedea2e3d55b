#include "plot/DSAPanel.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "plot/JetColormap.h"

// The colour bar's label, drawn beside the bar and reading upward (QCustomPlot's own
// right-hand axis label reads downward). A layout column of one text line's width.
class ColorBarLabel : public QCPLayoutElement {
public:
    ColorBarLabel(QCustomPlot* plot, QCPColorScale* scale) : QCPLayoutElement(plot), scale_(scale)
    {
        setAutoMargins(QCP::msNone);
    }

    void set_text(const QString& text, const QFont& font, int pad)
    {
        text_ = text;
        font_ = font;
        setMargins(QMargins(pad, 0, 0, 0));
    }

    QSize minimumOuterSizeHint() const override
    {
        return QSize(QFontMetrics(font_).height() + mMargins.left(), 0);
    }
    QSize maximumOuterSizeHint() const override
    {
        return QSize(minimumOuterSizeHint().width(), QWIDGETSIZE_MAX);
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        painter->setAntialiasing(false);
    }

    void draw(QCPPainter* painter) override
    {
        const QRect bar = scale_->axis()->axisRect()->rect();
        const int length = std::max(bar.height(), QFontMetrics(font_).horizontalAdvance(text_)) * 2;
        painter->save();
        painter->setFont(font_);
        painter->setPen(Qt::black);
        // Turned a quarter to the left: the text runs upward, its top toward the bar.
        painter->translate(mRect.left(), bar.top() + bar.height() / 2.0);
        painter->rotate(-90);
        painter->drawText(QRectF(-length / 2.0, 0, length, mRect.width()),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text_);
        painter->restore();
    }

private:
    QCPColorScale* scale_;
    QString text_;
    QFont font_;
};

// The DSA matrix as an image over its extent (left .. 0 minutes, 0 .. top Hz), drawn
// from a picture already made at the panel's pixel size, one image pixel per figure
// pixel, so nothing is resampled while painting.
class DSACellImage : public QCPAbstractPlottable {
public:
    DSACellImage(QCPAxis* time, QCPAxis* frequency) : QCPAbstractPlottable(time, frequency) {}

    void set_image(QImage image, double left, double top)
    {
        image_ = std::move(image);
        left_ = left;
        top_ = top;
    }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain) const override
    {
        foundRange = true;
        return QCPRange(left_, 0);
    }
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const override
    {
        foundRange = true;
        return QCPRange(0, top_);
    }

protected:
    void draw(QCPPainter* painter) override
    {
        if (image_.isNull()) return;
        const QRectF target = QRectF(coordsToPixels(left_, top_), coordsToPixels(0, 0)).normalized();
        painter->drawImage(target, image_);
    }
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override
    {
        painter->fillRect(rect, QColor(jet_level(kJetLevels / 2)));
    }

private:
    QImage image_;
    double left_ = -1;
    double top_ = 1;
};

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

// Tolerance for "the top bin is max_plot_frequency": bins are k x df computed in
// floating point (250 Hz gives 39.99999999999999 for 40).
bool same_frequency(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b));
}

// Top edge of the frequency axis in Hz.
double frequency_span(double f_top, double max_plot_frequency)
{
    if (f_top > 0) return same_frequency(f_top, max_plot_frequency) ? max_plot_frequency : f_top;
    return max_plot_frequency > 0 ? max_plot_frequency : 1.0;
}

QString frequency_text(double f)
{
    const double whole = std::round(f);
    if (std::abs(f - whole) < 1e-9) return QString::number(static_cast<qint64>(whole));
    return QString::number(f, 'g', 6);
}

} // namespace

std::vector<FrequencyTick> dsa_frequency_ticks(double f_top, double max_plot_frequency)
{
    const double span = frequency_span(f_top, max_plot_frequency);
    std::vector<FrequencyTick> ticks;
    if (same_frequency(span, max_plot_frequency)) {
        for (int i = 0; i <= 4; ++i) {
            const double f = i * max_plot_frequency / 4;
            ticks.push_back({f, frequency_text(f)});
        }
        return ticks;
    }
    // The smallest round step that gives at most five intervals.
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / 5)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (span / (m * magnitude) <= 5 + 1e-9) {
            step = m * magnitude;
            break;
        }
    }
    for (int i = 0; i * step <= span * (1 + 1e-9); ++i)
        ticks.push_back({i * step, frequency_text(i * step)});
    return ticks;
}

DSAPanel::DSAPanel(QCustomPlot& plot, QCPLayoutGrid& grid, const DSAPanelSettings& settings)
    : plot_(plot), grid_(grid), settings_(settings)
{
    if (!(settings.min_db_power < settings.max_db_power))
        throw std::runtime_error("Empty colour range: min_db_power (" +
                                 std::to_string(settings.min_db_power) +
                                 " dB) must be below max_db_power (" +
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
    color_scale_->setGradient(jet_gradient());
    color_scale_->setDataRange(QCPRange(settings.min_db_power, settings.max_db_power));
    color_scale_->setRangeDrag(false);
    color_scale_->setRangeZoom(false);

    layout_hook_ = QObject::connect(&plot, &QCustomPlot::afterLayout, [this] { after_layout(); });

    DSAMatrix empty;
    set_matrix(empty);
    set_style(style_);
}

DSAPanel::~DSAPanel()
{
    QObject::disconnect(layout_hook_);
}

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
    bar_label_->set_text(QStringLiteral("Power (dB)"), style.label_font(), style.label_pad());
    // The top tick label is centred on the top edge: leave it room above the frame.
    const int half_tick_label = (QFontMetrics(style.tick_font()).height() + 1) / 2;
    const int gap = axis_rect_->minimumMargins().right();  // kept; the layout sets it
    axis_rect_->setMinimumMargins(QMargins(0, half_tick_label, gap, 0));
}

void DSAPanel::set_matrix(const DSAMatrix& matrix)
{
    matrix_ = matrix;
    top_frequency_ = frequency_span(matrix.f_top, settings_.max_plot_frequency);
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

    const int W = size.width();
    const int H = size.height();
    const int rows = matrix_.rows;
    const int cols = matrix_.cols;
    if (W <= 0 || H <= 0 || rows <= 0 || cols <= 0) {
        image_->set_image(QImage(), left_minutes_, top_frequency_);
        return;
    }

    // The image's edges lie on the axis edges (0 .. top_frequency, left .. 0). Matrix
    // row r covers the r-th of `rows` equal bands from the top, so a bin's band centre
    // lies within half a band of its true frequency on the axis (the bottom band's
    // centre is half a band above 0 Hz, the top band's half a band below f_top).
    //
    // Bilinear between cell centres, in dB, before colouring (as matplotlib does when
    // it enlarges an image), edge cells held flat beyond their centres.
    struct Tap { int i0, i1; double f; };
    auto taps = [](int n_out, int n_cells) {
        std::vector<Tap> t(static_cast<size_t>(n_out));
        for (int p = 0; p < n_out; ++p) {
            double u = (p + 0.5) * n_cells / n_out - 0.5;
            u = std::clamp(u, 0.0, static_cast<double>(n_cells - 1));
            const int i0 = static_cast<int>(u);
            t[static_cast<size_t>(p)] = {i0, std::min(i0 + 1, n_cells - 1), u - i0};
        }
        return t;
    };
    const std::vector<Tap> xt = taps(W, cols);
    const std::vector<Tap> yt = taps(H, rows);  // from the top: row 0 is the highest bin

    // Colour index as the 256-level table is indexed: floor((v - lo) / (hi - lo) x 256),
    // below the range the lowest colour, above it the highest, NaN transparent.
    const double lo = settings_.min_db_power;
    const double scale = kJetLevels / (settings_.max_db_power - lo);
    QRgb table[kJetLevels];
    for (int i = 0; i < kJetLevels; ++i) table[i] = jet_level(i);

    // Horizontal pass once per matrix row, already scaled to colour-table units; then
    // each figure row is a blend of two of these lines, which vectorises. Single
    // precision is ample for choosing one of 256 levels.
    std::vector<float> across(static_cast<size_t>(rows) * W);
    bool has_nan = false;
    for (int r = 0; r < rows; ++r) {
        const double* in = &matrix_.values[static_cast<size_t>(r) * cols];
        float* out = &across[static_cast<size_t>(r) * W];
        for (int px = 0; px < W; ++px) {
            const Tap& tx = xt[static_cast<size_t>(px)];
            const double v = in[tx.i0] + tx.f * (in[tx.i1] - in[tx.i0]);
            has_nan |= std::isnan(v);
            out[px] = static_cast<float>((v - lo) * scale);
        }
    }

    // Opaque unless a NaN occurs, which is drawn transparent as matplotlib leaves bad
    // values.
    QImage image(W, H, has_nan ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::vector<float> blended(static_cast<size_t>(W));
    std::vector<int> level(static_cast<size_t>(W));
    std::vector<char> bad(has_nan ? static_cast<size_t>(W) : 0);
    for (int py = 0; py < H; ++py) {
        const Tap& ty = yt[static_cast<size_t>(py)];
        const float* h0 = &across[static_cast<size_t>(ty.i0) * W];
        const float* h1 = &across[static_cast<size_t>(ty.i1) * W];
        const float f = static_cast<float>(ty.f);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(py));
        for (int px = 0; px < W; ++px) blended[static_cast<size_t>(px)] = h0[px] + f * (h1[px] - h0[px]);
        if (has_nan)
            for (int px = 0; px < W; ++px) {
                bad[static_cast<size_t>(px)] = std::isnan(blended[static_cast<size_t>(px)]);
                if (bad[static_cast<size_t>(px)]) blended[static_cast<size_t>(px)] = 0;
            }
        // Below the range the lowest colour, above it the highest.
        for (int px = 0; px < W; ++px)
            level[static_cast<size_t>(px)] = static_cast<int>(
                std::min(std::max(blended[static_cast<size_t>(px)], 0.0f), kJetLevels - 1.0f));
        for (int px = 0; px < W; ++px) out[px] = table[level[static_cast<size_t>(px)]];
        if (has_nan)
            for (int px = 0; px < W; ++px)
                if (bad[static_cast<size_t>(px)]) out[px] = qRgba(0, 0, 0, 0);
    }
    image_->set_image(std::move(image), left_minutes_, top_frequency_);
}
