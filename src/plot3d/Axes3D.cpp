#include "plot3d/Axes3D.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "figure/PlotStyle.h"
#include "plot3d/NiceTicks.h"

namespace {

const QColor kPaneFill(235, 235, 235);
const QColor kPaneEdge(215, 215, 215);
const QColor kGridLine(176, 176, 176);

// Half extents of the box along each axis, and the radius of its corners.
constexpr std::array<double, 3> kHalf = {AxesLimits::kHalfX, AxesLimits::kHalfY, AxesLimits::kHalfZ};
const double kBoxRadius = std::sqrt(kHalf[0] * kHalf[0] + kHalf[1] * kHalf[1] + kHalf[2] * kHalf[2]);

double component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
Vec3 with(Vec3 v, int axis, double value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

struct Projector {
    Camera3D camera;
    Viewport viewport;
    QPointF operator()(const Vec3& p) const
    {
        const ScreenPoint s = camera.project(p);
        return {viewport.centre_x + viewport.scale * s.x, viewport.centre_y - viewport.scale * s.y};
    }
};

AxisTickSet ticks_for(const AxisTickMaker& maker, double lo, double hi)
{
    return maker ? maker(lo, hi) : offset_ticks(lo, hi, 0);
}

// Half the extent of a text box of `size` along the unit direction d.
double half_extent(const QSizeF& size, const QPointF& d)
{
    return 0.5 * (std::abs(d.x()) * size.width() + std::abs(d.y()) * size.height());
}

QPointF unit(const QPointF& p)
{
    const double length = std::hypot(p.x(), p.y());
    return length > 1e-9 ? p / length : QPointF(0, 0);
}

void draw_centred_text(QPainter& painter, const QPointF& centre, const QString& text,
                       const QFontMetricsF& metrics)
{
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    painter.drawText(
        QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2 + metrics.ascent()), text);
}

}  // namespace

AxisTickSet offset_ticks(double lo, double hi, double offset)
{
    AxisTickSet t;
    const std::vector<double> shown = nice_ticks(lo + offset, hi + offset, 4);
    if (shown.size() > 1) t.step = shown[1] - shown[0];
    for (double value : shown) {
        t.values.push_back(value - offset);
        t.texts.push_back(tick_text(value, t.step));
    }
    return t;
}

Axes3D::Axes3D(SurfaceMesh3D surface, AxesLimits limits, Axes3DStyle style)
    : surface_(std::move(surface)), limits_(limits), style_(std::move(style))
{
}

Viewport Axes3D::viewport(const QSize& pixels, double dpi) const
{
    PlotStyle plot_style;
    plot_style.dpi = dpi;
    // Room outside the box for ticks, tick labels and the axis label on every side.
    const double margin = plot_style.figure_pad() + plot_style.tick_length() + plot_style.tick_label_pad() +
                          1.3 * plot_style.px(style_.tick_pt) + plot_style.label_pad() +
                          1.3 * plot_style.px(style_.label_pt);
    const double half = std::min(pixels.width(), pixels.height()) / 2.0 - margin;
    return {pixels.width() / 2.0, pixels.height() / 2.0, std::max(half, 1.0) / kBoxRadius};
}

void Axes3D::paint(QPainter& painter, const QSize& pixels, double dpi, const View& view) const
{
    const Projector project{Camera3D(view.elevation, view.azimuth), viewport(pixels, dpi)};
    const Vec3& eye = project.camera.eye();
    PlotStyle plot_style;
    plot_style.dpi = dpi;

    // The pane of each axis lies on the box face away from the eye; its opposite
    // face is the "front" one along that axis.
    std::array<double, 3> pane{}, front{};
    for (int a = 0; a < 3; ++a) {
        const double e = component(eye, a);
        pane[a] = (e > 0 ? -1 : 1) * kHalf[a];
        front[a] = -pane[a];
    }
    const std::array<double, 3> lo = {limits_.x_lo, limits_.y_lo, limits_.z_lo};
    const std::array<double, 3> hi = {limits_.x_hi, limits_.y_hi, limits_.z_hi};
    std::array<AxisTickSet, 3> ticks;
    for (int a = 0; a < 3; ++a) ticks[a] = ticks_for(style_.tick_makers[a], lo[a], hi[a]);
    const auto to_box = [&](int a, double value) {
        return (2 * (value - lo[a]) / (hi[a] - lo[a]) - 1) * kHalf[a];
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Panes and their grid lines.
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        QPolygonF face;
        for (auto [sb, sc] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            Vec3 p = with(with(with(Vec3{}, a, pane[a]), b, sb * kHalf[b]), c, sc * kHalf[c]);
            face << project(p);
        }
        painter.setPen(QPen(kPaneEdge, plot_style.px(0.8)));
        painter.setBrush(kPaneFill);
        painter.drawPolygon(face);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kGridLine, plot_style.px(0.8)));
    for (int a = 0; a < 3; ++a) {
        for (double value : ticks[a].values) {
            const double t = to_box(a, value);
            // A grid line across each of the two panes that run along axis a.
            for (int other = 0; other < 3; ++other) {
                if (other == a) continue;
                const int free_axis = 3 - a - other;
                Vec3 p = with(with(Vec3{}, a, t), other, pane[other]);
                painter.drawLine(project(with(p, free_axis, -kHalf[free_axis])),
                                 project(with(p, free_axis, kHalf[free_axis])));
            }
        }
    }

    // The surface, depth-buffered: straight into a raster figure of our size, else
    // (vector files) as one image over the whole figure.
    auto* raster = dynamic_cast<QImage*>(painter.device());
    const bool direct =
        raster && raster->size() == pixels && painter.transform().isIdentity() &&
        (raster->format() == QImage::Format_RGB32 || raster->format() == QImage::Format_ARGB32 ||
         raster->format() == QImage::Format_ARGB32_Premultiplied);
    if (direct) {
        rasterize_surface_into(*raster, surface_, project.camera, project.viewport, raster_threads_);
    } else {
        const QImage surface =
            rasterize_surface(surface_, project.camera, project.viewport, pixels, raster_threads_);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), surface);
    }

    // Axis lines: x and y on the floor pane's front edges, z on the vertical edge at
    // the screen's left of the two that join a back pane to a front one.
    std::array<Vec3, 3> edge_at{};  // a point of each axis edge; its own coordinate ignored
    edge_at[0] = {0, front[1], pane[2]};
    edge_at[1] = {front[0], 0, pane[2]};
    const Vec3 z_left{pane[0], front[1], 0}, z_right{front[0], pane[1], 0};
    edge_at[2] = project(z_left).x() <= project(z_right).x() ? z_left : z_right;

    const QFont tick_font = plot_style.font(style_.tick_pt);
    const QFont label_font = plot_style.font(style_.label_pt);
    const QFontMetricsF tick_metrics(tick_font, painter.device());
    const QFontMetricsF label_metrics(label_font, painter.device());
    const std::array<const std::string*, 3> labels = {&style_.x_label, &style_.y_label, &style_.z_label};
    const QPointF centre = project(Vec3{});

    std::vector<QRectF> drawn;  // tick labels so far: a later one that would overlap is left out
    for (int a = 0; a < 3; ++a) {
        const Vec3 from = with(edge_at[a], a, -kHalf[a]);
        const Vec3 to = with(edge_at[a], a, kHalf[a]);
        painter.setPen(plot_style.line_pen());
        painter.drawLine(project(from), project(to));

        // Outward on screen: from the box's centre towards the edge's middle.
        const QPointF middle = project(with(edge_at[a], a, 0));
        QPointF out = unit(middle - centre);
        if (out.isNull()) out = QPointF(0, 1);
        const double tick_length = plot_style.tick_length();
        const double pad = plot_style.tick_label_pad();

        painter.setFont(tick_font);
        double widest = 0;
        std::vector<std::pair<QPointF, QString>> tick_labels;
        // Seen nearly end-on an axis has no room for its labels: every k-th is kept so
        // that neighbours do not overlap, none when two would not fit at all.
        const QPointF along = project(to) - project(from);
        const double axis_length = std::hypot(along.x(), along.y());
        const QPointF direction = unit(along);
        const std::size_t n = ticks[a].values.size();
        double label_extent = 0;
        for (const std::string& tick : ticks[a].texts) {
            const QString text = QString::fromStdString(tick);
            label_extent =
                std::max(label_extent,
                         2 * half_extent(QSizeF(tick_metrics.horizontalAdvance(text), tick_metrics.height()),
                                         direction));
        }
        const double spacing = n > 1 ? axis_length * (ticks[a].step / (hi[a] - lo[a])) : axis_length;
        const double needed = 1.2 * label_extent;
        std::size_t keep_every = spacing > 0 ? static_cast<std::size_t>(std::ceil(needed / spacing)) : n + 1;
        if (keep_every == 0) keep_every = 1;
        const bool labelled = axis_length >= 2 * needed;
        for (std::size_t k = 0; k < n; ++k) {
            const double value = ticks[a].values[k];
            const QPointF at = project(with(edge_at[a], a, to_box(a, value)));
            painter.drawLine(at, at + out * tick_length);
            if (!labelled || k % keep_every != 0) continue;
            const QString text = QString::fromStdString(ticks[a].texts[k]);
            const QSizeF size(tick_metrics.horizontalAdvance(text), tick_metrics.height());
            const double reach = half_extent(size, out);
            const QPointF centre_at = at + out * (tick_length + pad + reach);
            const QRectF box(centre_at - QPointF(size.width() / 2, size.height() / 2), size);
            if (std::any_of(drawn.begin(), drawn.end(), [&](const QRectF& r) { return r.intersects(box); }))
                continue;
            drawn.push_back(box);
            widest = std::max(widest, 2 * reach);
            tick_labels.emplace_back(centre_at, text);
        }
        painter.setPen(Qt::black);
        for (const auto& [at, text] : tick_labels) draw_centred_text(painter, at, text, tick_metrics);

        painter.setFont(label_font);
        const QString label = QString::fromStdString(*labels[a]);
        const QSizeF size(label_metrics.horizontalAdvance(label), label_metrics.height());
        const QPointF label_at =
            middle + out * (tick_length + pad + widest + plot_style.label_pad() + half_extent(size, out));
        draw_centred_text(painter, label_at, label, label_metrics);
    }
    painter.restore();
}
