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
// Rows of a band: a still shares bands out to threads, and a column's depth steps
// start afresh at each band's first row.
constexpr int64_t kBandRows = 16;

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

// The nearest whole number, halves away from zero (as std::llround), without a
// library call: v - trunc(v) is exact.
inline int64_t round_to_int(double v)
{
    const auto i = static_cast<int64_t>(v);
    const double rest = v - static_cast<double>(i);
    return rest >= 0.5 ? i + 1 : rest <= -0.5 ? i - 1 : i;
}

// y of the edge from a to b (a left of b, a.x < b.x) at x, in pixels. Both faces that
// share an edge order it the same way and compute this with the same operations, so
// they agree on it to the last bit.
struct EdgeLine {
    double x0 = 0, y0 = 0, slope = 0;
    EdgeLine() = default;
    EdgeLine(const ScreenVertex& a, const ScreenVertex& b)
        : x0(static_cast<double>(a.x) / kSubpixel), y0(static_cast<double>(a.y) / kSubpixel),
          slope(static_cast<double>(b.y - a.y) / static_cast<double>(b.x - a.x))
    {
    }
    double at(double x) const { return y0 + (x - x0) * slope; }
};

// A face ready to draw from any row range: its vertices ordered left to right, its
// depth plane and edges, and the columns it covers, set up once per frame.
struct FaceSetup {
    ScreenVertex a, b, c;
    double middle, ax, ay, gx, gy;
    EdgeLine long_edge, first_edge, second_edge;
    bool has_first, has_second, middle_below;
    int64_t first_column, end_column;
    QRgb colour;
};

// Sets up a face, or returns false when it covers no pixel centre of the image's columns.
bool set_up_face(ScreenVertex a, ScreenVertex b, ScreenVertex c, QRgb colour, int width, FaceSetup& face)
{
    // Left to right; ties by y, so a shared edge has the same ends in both faces.
    const auto before = [](const ScreenVertex& p, const ScreenVertex& q) {
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    };
    if (before(b, a)) std::swap(a, b);
    if (before(c, b)) std::swap(b, c);
    if (before(b, a)) std::swap(a, b);
    if (a.x == c.x) return false;  // no width
    const int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0) return false;  // no area

    const double left = static_cast<double>(a.x) / kSubpixel, right = static_cast<double>(c.x) / kSubpixel;
    face.first_column = std::max<int64_t>(0, ceil_to_int(left - 0.5));
    face.end_column = std::min<int64_t>(width, ceil_to_int(right - 0.5));
    if (face.first_column >= face.end_column) return false;

    // Depth as a plane over the pixels: d = da + gx (x - ax) + gy (y - ay).
    face.ax = left;
    face.ay = static_cast<double>(a.y) / kSubpixel;
    const double ux = static_cast<double>(b.x - a.x) / kSubpixel,
                 uy = static_cast<double>(b.y - a.y) / kSubpixel;
    const double vx = static_cast<double>(c.x - a.x) / kSubpixel,
                 vy = static_cast<double>(c.y - a.y) / kSubpixel;
    const double du = b.depth - a.depth, dv = c.depth - a.depth;
    const double det = ux * vy - uy * vx;
    face.gx = (du * vy - dv * uy) / det;
    face.gy = (dv * ux - du * vx) / det;

    face.a = a;
    face.b = b;
    face.c = c;
    face.middle = static_cast<double>(b.x) / kSubpixel;
    face.long_edge = EdgeLine(a, c);
    face.middle_below = cross < 0;  // y grows downward: b lies below a -> c
    face.has_first = a.x != b.x;
    face.has_second = b.x != c.x;
    if (face.has_first) face.first_edge = EdgeLine(a, b);
    if (face.has_second) face.second_edge = EdgeLine(b, c);
    face.colour = colour;
    return true;
}

// A face's pixels in rows row_begin .. row_end - 1, column by column (the terrain's
// faces are mostly tall and narrow on screen, so columns are the short way through
// them). A pixel is covered when its centre lies in the face's half-open spans:
// columns with centre in [left, right) and rows with centre in [top, bottom), so of
// two faces sharing an edge exactly one takes each pixel centre on it (no cracks, no
// seams). The depth is stepped down a column from the plane's value at the column's
// first row and taken afresh at every kBandRows-th row, so that a pixel's depth is the
// same to the last bit whatever row range draws it.
void draw_face(const FaceSetup& face, int64_t row_begin, int64_t row_end, int width, QRgb* pixels,
               qsizetype stride, float* depth_data)
{
    const QRgb colour = face.colour;
    const double gx = face.gx, gy = face.gy;
    for (int64_t x = face.first_column; x < face.end_column; ++x) {
        const double xc = static_cast<double>(x) + 0.5;
        const double y_long = face.long_edge.at(xc);
        const double y_short = (xc < face.middle && face.has_first) ? face.first_edge.at(xc)
                               : face.has_second                    ? face.second_edge.at(xc)
                                                                    : face.first_edge.at(xc);
        const double top = face.middle_below ? y_long : y_short;
        const double bottom = face.middle_below ? y_short : y_long;
        const int64_t y_begin = std::max(row_begin, ceil_to_int(top - 0.5));
        const int64_t y_end = std::min(row_end, ceil_to_int(bottom - 0.5));
        if (y_begin >= y_end) continue;
        const double column_depth = face.a.depth + gx * (xc - face.ax);
        QRgb* pixel = pixels + y_begin * stride + x;
        float* depth_at = depth_data + y_begin * width + x;
        for (int64_t y = y_begin; y < y_end;) {
            const int64_t segment_end = std::min(y_end, (y & ~(kBandRows - 1)) + kBandRows);  // y >= 0
            double d = column_depth + gy * (static_cast<double>(y) + 0.5 - face.ay);
            for (; y < segment_end; ++y, d += gy, pixel += stride, depth_at += width) {
                const auto depth = static_cast<float>(d);
                if (depth > *depth_at) {
                    *depth_at = depth;
                    *pixel = colour;
                }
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
    std::vector<ScreenVertex> screen(mesh.vertices.size());
    int64_t min_x = std::numeric_limits<int64_t>::max(), max_x = std::numeric_limits<int64_t>::min();
    int64_t min_y = min_x, max_y = max_x;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const ScreenPoint p = camera.project(mesh.vertices[v]);
        screen[v].x = round_to_int((viewport.centre_x + viewport.scale * p.x) * kSubpixel);
        screen[v].y = round_to_int((viewport.centre_y - viewport.scale * p.y) * kSubpixel);
        screen[v].depth = static_cast<float>(p.depth);
        min_x = std::min(min_x, screen[v].x);
        max_x = std::max(max_x, screen[v].x);
        min_y = std::min(min_y, screen[v].y);
        max_y = std::max(max_y, screen[v].y);
    }
    if (screen.empty()) return;

    // One depth buffer per thread, reused from frame to frame. Faces reach only the
    // pixels within a pixel of the vertices' bounds, so only those are cleared.
    thread_local std::vector<float> depth_buffer;
    depth_buffer.resize(static_cast<std::size_t>(width) * height);
    float* const depth_data = depth_buffer.data();
    const int64_t clear_left = std::clamp<int64_t>(min_x / kSubpixel - 2, 0, width);
    const int64_t clear_right = std::clamp<int64_t>(max_x / kSubpixel + 2, 0, width);
    const int64_t clear_top = std::clamp<int64_t>(min_y / kSubpixel - 2, 0, height);
    const int64_t clear_bottom = std::clamp<int64_t>(max_y / kSubpixel + 2, 0, height);
    for (int64_t y = clear_top; y < clear_bottom; ++y)
        std::fill(depth_data + y * width + clear_left, depth_data + y * width + clear_right,
                  -std::numeric_limits<float>::infinity());

    const int bands = static_cast<int>((height + kBandRows - 1) / kBandRows);
    const int workers = std::clamp(threads, 1, std::max(bands, 1));
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    const auto set_up = [&](std::size_t t, FaceSetup& face) {
        return set_up_face(screen[mesh.triangles[t][0]], screen[mesh.triangles[t][1]],
                           screen[mesh.triangles[t][2]], mesh.colours[t], width, face);
    };
    if (workers == 1) {
        FaceSetup face;
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
            if (set_up(t, face)) draw_face(face, 0, height, width, pixels, stride, depth_data);
        return;
    }

    // Bands of rows are dealt out to the threads. Each band lists the faces that may
    // reach it, in list order, and its thread sets each one up again (the same set-up
    // in every band, so the same pixels).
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
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&, w] {
            FaceSetup face;
            for (int band = w; band < bands; band += workers) {
                const int64_t band_top = band * kBandRows;
                const int64_t band_bottom = std::min<int64_t>(height, band_top + kBandRows);  // exclusive
                for (uint32_t f = band_start[band]; f < band_start[band + 1]; ++f)
                    if (set_up(band_faces[f], face))
                        draw_face(face, band_top, band_bottom, width, pixels, stride, depth_data);
            }
        });
    for (std::thread& thread : pool) thread.join();
}
