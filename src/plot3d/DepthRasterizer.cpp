#include "plot3d/DepthRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kSubpixel = 16;

struct ScreenVertex {
    int64_t x = 0, y = 0;  // 1/16 pixel, y downward
    float depth = 0;
};

// Smallest whole number >= v (for |v| well inside int64), without a library call.
inline int64_t ceil_to_int(double v)
{
    const auto i = static_cast<int64_t>(v);
    return i < v ? i + 1 : i;
}

// y of the edge from a to b (a left of b, a.x < b.x) at x, in pixels. Both faces that
// share an edge order it the same way and compute this with the same operations, so
// they agree on it to the last bit.
struct EdgeLine {
    double x0, y0, slope;
    EdgeLine(const ScreenVertex& a, const ScreenVertex& b)
        : x0(static_cast<double>(a.x) / kSubpixel), y0(static_cast<double>(a.y) / kSubpixel),
          slope(static_cast<double>(b.y - a.y) / static_cast<double>(b.x - a.x))
    {
    }
    double at(double x) const { return y0 + (x - x0) * slope; }
};

// One face's pixels in rows band_top .. band_bottom - 1, column by column (the
// terrain's faces are mostly tall and narrow on screen, so columns are the short way
// through them). A pixel is covered when its centre lies in the face's half-open
// spans: columns with centre in [left, right) and rows with centre in [top, bottom),
// so of two faces sharing an edge exactly one takes each pixel centre on it (no
// cracks, no seams).
void draw_face(ScreenVertex a, ScreenVertex b, ScreenVertex c, QRgb colour, int64_t band_top,
               int64_t band_bottom, int width, QRgb* pixels, qsizetype stride, float* depth_data)
{
    // Left to right; ties by y, so a shared edge has the same ends in both faces.
    const auto before = [](const ScreenVertex& p, const ScreenVertex& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    };
    if (before(b, a)) std::swap(a, b);
    if (before(c, b)) std::swap(b, c);
    if (before(b, a)) std::swap(a, b);
    if (a.x == c.x) return;  // no width
    const int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0) return;  // no area

    const double left = static_cast<double>(a.x) / kSubpixel, middle = static_cast<double>(b.x) / kSubpixel,
                 right = static_cast<double>(c.x) / kSubpixel;
    const int64_t first_column = std::max<int64_t>(0, ceil_to_int(left - 0.5));
    const int64_t end_column = std::min<int64_t>(width, ceil_to_int(right - 0.5));
    if (first_column >= end_column) return;

    // Depth as a plane over the pixels: d = da + gx (x - ax) + gy (y - ay).
    const double ax = left, ay = static_cast<double>(a.y) / kSubpixel;
    const double ux = static_cast<double>(b.x - a.x) / kSubpixel,
                 uy = static_cast<double>(b.y - a.y) / kSubpixel;
    const double vx = static_cast<double>(c.x - a.x) / kSubpixel,
                 vy = static_cast<double>(c.y - a.y) / kSubpixel;
    const double du = b.depth - a.depth, dv = c.depth - a.depth;
    const double det = ux * vy - uy * vx;
    const double gx = (du * vy - dv * uy) / det, gy = (dv * ux - du * vx) / det;

    const EdgeLine long_edge(a, c);
    const bool middle_below = cross < 0;  // y grows downward: b lies below a -> c
    const std::optional<EdgeLine> first_edge =
        a.x != b.x ? std::optional<EdgeLine>(EdgeLine(a, b)) : std::nullopt;
    const std::optional<EdgeLine> second_edge =
        b.x != c.x ? std::optional<EdgeLine>(EdgeLine(b, c)) : std::nullopt;

    for (int64_t x = first_column; x < end_column; ++x) {
        const double xc = static_cast<double>(x) + 0.5;
        const double y_long = long_edge.at(xc);
        const double y_short = (xc < middle && first_edge) ? first_edge->at(xc)
                               : second_edge               ? second_edge->at(xc)
                                                           : first_edge->at(xc);
        const double top = middle_below ? y_long : y_short;
        const double bottom = middle_below ? y_short : y_long;
        const int64_t y_begin = std::max(band_top, ceil_to_int(top - 0.5));
        const int64_t y_end = std::min(band_bottom, ceil_to_int(bottom - 0.5));
        if (y_begin >= y_end) continue;
        QRgb* pixel = pixels + y_begin * stride + x;
        float* depth_at = depth_data + y_begin * width + x;
        double d = a.depth + gx * (xc - ax) + gy * (static_cast<double>(y_begin) + 0.5 - ay);
        for (int64_t y = y_begin; y < y_end; ++y, d += gy, pixel += stride, depth_at += width) {
            const auto depth = static_cast<float>(d);
            if (depth > *depth_at) {
                *depth_at = depth;
                *pixel = colour;
            }
        }
    }
}

}  // namespace

QImage rasterize_surface(const SurfaceMesh3D& mesh, const Camera3D& camera, const Viewport& viewport,
                         const QSize& size, int threads)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    rasterize_surface_into(image, mesh, camera, viewport, threads);
    return image;
}

void rasterize_surface_into(QImage& image, const SurfaceMesh3D& mesh, const Camera3D& camera,
                            const Viewport& viewport, int threads)
{
    const int width = image.width(), height = image.height();
    if (width < 1 || height < 1) return;
    // One depth buffer per thread, reused from frame to frame.
    thread_local std::vector<float> depth_buffer;
    depth_buffer.assign(static_cast<std::size_t>(width) * height, -std::numeric_limits<float>::infinity());

    std::vector<ScreenVertex> screen(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const ScreenPoint p = camera.project(mesh.vertices[v]);
        screen[v].x = std::llround((viewport.centre_x + viewport.scale * p.x) * kSubpixel);
        screen[v].y = std::llround((viewport.centre_y - viewport.scale * p.y) * kSubpixel);
        screen[v].depth = static_cast<float>(p.depth);
    }

    // Triangles are drawn band by band (kBandRows pixel rows at a time), so that a
    // tall narrow face touches only the band's rows of the buffers while they are in
    // the cache; each band keeps the faces' list order.
    constexpr int kBandRows = 16;
    const int bands = (height + kBandRows - 1) / kBandRows;
    struct Span {
        int32_t first_band = 0, last_band = -1;
    };
    std::vector<Span> spans(mesh.triangles.size());
    std::vector<uint32_t> band_start(static_cast<std::size_t>(bands) + 1, 0);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const ScreenVertex &a = screen[mesh.triangles[t][0]], &b = screen[mesh.triangles[t][1]],
                           &c = screen[mesh.triangles[t][2]];
        const int64_t top = std::max<int64_t>(0, std::min({a.y, b.y, c.y}) / kSubpixel - 1);
        const int64_t bottom = std::min<int64_t>(height - 1, std::max({a.y, b.y, c.y}) / kSubpixel + 1);
        if (top > bottom) continue;
        spans[t] = {static_cast<int32_t>(top / kBandRows), static_cast<int32_t>(bottom / kBandRows)};
        for (int32_t band = spans[t].first_band; band <= spans[t].last_band; ++band) ++band_start[band + 1];
    }
    for (int band = 0; band < bands; ++band) band_start[band + 1] += band_start[band];
    std::vector<uint32_t> band_faces(band_start[bands]);
    {
        std::vector<uint32_t> fill(band_start.begin(), band_start.end() - 1);
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            for (int32_t band = spans[t].first_band; band <= spans[t].last_band; ++band)
                band_faces[fill[band]++] = static_cast<uint32_t>(t);
    }

    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    // Bands write disjoint rows, so several threads may share them out.
    float* const depth_data = depth_buffer.data();
    const auto draw_band = [&](int band) {
        const int64_t band_top = static_cast<int64_t>(band) * kBandRows;
        const int64_t band_bottom = std::min<int64_t>(height, band_top + kBandRows);  // exclusive
        for (uint32_t f = band_start[band]; f < band_start[band + 1]; ++f) {
            const uint32_t t = band_faces[f];
            draw_face(screen[mesh.triangles[t][0]], screen[mesh.triangles[t][1]],
                      screen[mesh.triangles[t][2]], mesh.colours[t], band_top, band_bottom, width, pixels,
                      stride, depth_data);
        }
    };
    const int workers = std::clamp(threads, 1, std::max(bands, 1));
    if (workers == 1) {
        for (int band = 0; band < bands; ++band) draw_band(band);
        return;
    }
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&, w] {
            for (int band = w; band < bands; band += workers) draw_band(band);
        });
    for (std::thread& thread : pool) thread.join();
}
