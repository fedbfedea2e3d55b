#include "plot/AxisLineRaster.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Where rows cross the round-ended segment a-b of radius r: the hull of the row's
// crossings with the two end discs and the band between them (the shape is convex,
// so that hull is the whole crossing). The band's edges are linear in the row, so
// their slopes are taken once per segment.
class SegmentRows {
public:
    SegmentRows(QPointF a, QPointF b, double dx, double dy, double len, double r) : a_(a), b_(b), r_(r)
    {
        band_ = len > 0;
        if (!band_) return;
        // |(p - a) . n| <= r and 0 <= (p - a) . u <= len, each linear in x on the row.
        const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
        edges_[0] = Edge{nx, ny, -r, r};
        edges_[1] = Edge{ux, uy, 0, len};
    }

    // The crossing of row y = yc, false when the row misses the segment.
    bool span(double yc, double& lo, double& hi) const
    {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        for (const QPointF& end : {a_, b_}) {
            const double h = yc - end.y();
            if (std::abs(h) < r_) {
                const double s = std::sqrt(r_ * r_ - h * h);
                lo = std::min(lo, end.x() - s);
                hi = std::max(hi, end.x() + s);
            }
        }
        if (band_) {
            const double h = yc - a_.y();
            double from = -std::numeric_limits<double>::infinity(), to = -from;
            for (const Edge& e : edges_) {
                const double offset = e.row_coef * h;
                if (e.flat) {
                    if (offset < e.low || offset > e.high) to = from - 1;
                    continue;
                }
                double x_low = (e.low - offset) * e.inverse + a_.x(),
                       x_high = (e.high - offset) * e.inverse + a_.x();
                if (x_low > x_high) std::swap(x_low, x_high);
                from = std::max(from, x_low);
                to = std::min(to, x_high);
            }
            if (from <= to) {
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        return lo <= hi;
    }

private:
    // low <= coef * (x - a.x) + row_coef * (yc - a.y) <= high
    struct Edge {
        Edge() = default;
        Edge(double coef, double row, double lo, double hi)
            : row_coef(row), low(lo), high(hi), flat(std::abs(coef) < 1e-12), inverse(flat ? 0 : 1 / coef)
        {
        }
        double row_coef = 0, low = 0, high = 0;
        bool flat = true;
        double inverse = 0;
    };

    QPointF a_, b_;
    double r_;
    bool band_ = false;
    Edge edges_[2];
};

// Coverage of a line `width` px wide through the points, as the union of round-ended
// segments: each pixel takes the largest coverage of any segment, so joins are round
// and overlaps are not blended twice. Qt's stroker takes 20 to 100 ms for one wide
// antialiased zigzag of 480 points at 1080p (the self-intersecting outline it
// rasterises); this takes a fraction of a millisecond. Only the touched span of each
// row is visited when painting.
class CoverageMask {
public:
    explicit CoverageMask(QSize size)
        : w_(size.width()), h_(size.height()), cover_(static_cast<std::size_t>(w_) * h_, 0),
          row_lo_(static_cast<std::size_t>(h_), w_), row_hi_(static_cast<std::size_t>(h_), -1)
    {
    }

    void add_segment(QPointF a, QPointF b, double radius)
    {
        const double reach = radius + 0.5;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()) - reach)));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max(a.x(), b.x()) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()) - reach)));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max(a.y(), b.y()) + reach)));
        if (x0 > x1 || y0 > y1) return;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        const double len = std::sqrt(len2);
        const double inv = len2 > 0 ? 1.0 / len2 : 0.0;
        const double reach2 = reach * reach;
        // Pixels this close are fully covered: no square root needed.
        const double full2 = reach > 1 ? (reach - 1) * (reach - 1) : -1;
        const SegmentRows rows(a, b, dx, dy, len, reach);
        for (int y = y0; y <= y1; ++y) {
            const double yc = y + 0.5;
            double lo_x, hi_x;
            if (!rows.span(yc, lo_x, hi_x)) continue;
            // A pixel more each side than the crossing: the span only bounds the pixels
            // tried, each pixel's coverage is its own distance, so rounding in the
            // span never drops a pixel.
            const int from = std::max(x0, static_cast<int>(std::floor(lo_x - 0.5)) - 1);
            const int to = std::min(x1, static_cast<int>(std::ceil(hi_x - 0.5)) + 1);
            const double py = yc - a.y();
            uint8_t* row = &cover_[static_cast<std::size_t>(y) * w_];
            int lo = w_, hi = -1;
            for (int x = from; x <= to; ++x) {
                const double px = x + 0.5 - a.x();
                const double t = std::clamp((px * dx + py * dy) * inv, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                const double d2 = ex * ex + ey * ey;
                if (d2 >= reach2) continue;
                const auto v = d2 <= full2
                                   ? uint8_t{255}
                                   : static_cast<uint8_t>(std::min(reach - std::sqrt(d2), 1.0) * 255.0 + 0.5);
                if (v > row[x]) row[x] = v;
                lo = std::min(lo, x);
                hi = x;
            }
            if (hi >= 0) {
                row_lo_[static_cast<std::size_t>(y)] = std::min(row_lo_[static_cast<std::size_t>(y)], lo);
                row_hi_[static_cast<std::size_t>(y)] = std::max(row_hi_[static_cast<std::size_t>(y)], hi);
            }
        }
    }

    // Blends `colour` through the mask onto the painter, the mask's (0, 0) at `origin`:
    // straight into the pixels of an untransformed RGB32 image, else through an image.
    void paint(QPainter& painter, QPoint origin, const QColor& colour) const
    {
        int top = h_, bottom = -1, left = w_, right = -1;
        for (int y = 0; y < h_; ++y) {
            if (row_hi_[static_cast<std::size_t>(y)] < 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, row_lo_[static_cast<std::size_t>(y)]);
            right = std::max(right, row_hi_[static_cast<std::size_t>(y)]);
        }
        if (bottom < 0) return;
        const QRgb rgb = colour.rgb();
        QPaintDevice* device = painter.device();
        auto* target =
            device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
        const QRect area(origin + QPoint(left, top), origin + QPoint(right, bottom));
        if (target && target->format() == QImage::Format_RGB32 && painter.transform().isIdentity() &&
            target->rect().contains(area)) {
            for (int y = top; y <= bottom; ++y) {
                const int lo = row_lo_[static_cast<std::size_t>(y)],
                          hi = row_hi_[static_cast<std::size_t>(y)];
                if (hi < 0) continue;
                const uint8_t* in = &cover_[static_cast<std::size_t>(y) * w_];
                auto* out = reinterpret_cast<QRgb*>(target->scanLine(origin.y() + y)) + origin.x();
                for (int x = lo; x <= hi; ++x) {
                    const int a = in[x];
                    if (a == 0) continue;
                    out[x] = a == 255 ? rgb : blend(out[x], rgb, a);
                }
            }
            return;
        }
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* in = &cover_[static_cast<std::size_t>(y) * w_];
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - top));
            for (int x = row_lo_[static_cast<std::size_t>(y)]; x <= row_hi_[static_cast<std::size_t>(y)];
                 ++x) {
                const int a = in[x];
                out[x - left] = qRgba((qRed(rgb) * a + 127) / 255, (qGreen(rgb) * a + 127) / 255,
                                      (qBlue(rgb) * a + 127) / 255, a);
            }
        }
        painter.drawImage(area.topLeft(), image);
    }

private:
    static QRgb blend(QRgb under, QRgb over, int a)
    {
        const auto mix = [a](int u, int o) { return (o * a + u * (255 - a) + 127) / 255; };
        return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)),
                    mix(qBlue(under), qBlue(over)));
    }

    int w_, h_;
    std::vector<uint8_t> cover_;
    std::vector<int> row_lo_, row_hi_;
};

}  // namespace

void draw_axis_line(QPainter& painter, const QCPAxisRect& rect, std::span<const double> x,
                    std::span<const double> y, const QColor& colour, double width_px)
{
    const QRect clip = rect.rect();
    if (clip.isEmpty()) return;
    const QCPAxis* key = rect.axis(QCPAxis::atBottom);
    const QCPAxis* value = rect.axis(QCPAxis::atLeft);
    CoverageMask mask(clip.size());
    const double radius = width_px / 2;
    bool have_last = false;
    QPointF last;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (std::isnan(y[i])) {
            have_last = false;
            continue;
        }
        const QPointF p(key->coordToPixel(x[i]) - clip.left(), value->coordToPixel(y[i]) - clip.top());
        if (have_last) mask.add_segment(last, p, radius);
        last = p;
        have_last = true;
    }
    mask.paint(painter, clip.topLeft(), colour);
}
