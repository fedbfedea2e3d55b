#include "plot3d/DepthRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int kSubpixel = 16;

struct ScreenVertex {
    int64_t x = 0, y = 0;  // 1/16 pixel, y downward
    float depth = 0;
};

// True when the edge a -> b (in the triangle's positive turn) owns the pixel centres
// that lie exactly on it; its twin b -> a in the neighbouring face then does not.
bool owns_ties(const ScreenVertex& a, const ScreenVertex& b)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    return dy > 0 || (dy == 0 && dx < 0);
}

}  // namespace

QImage rasterize_surface(const SurfaceMesh3D& mesh, const Camera3D& camera, const Viewport& viewport,
                         const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    rasterize_surface_into(image, mesh, camera, viewport);
    return image;
}

void rasterize_surface_into(QImage& image, const SurfaceMesh3D& mesh, const Camera3D& camera,
                            const Viewport& viewport)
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
    for (int band = 0; band < bands; ++band)
        for (uint32_t f = band_start[band]; f < band_start[band + 1]; ++f) {
            const uint32_t t = band_faces[f];
            ScreenVertex v0 = screen[mesh.triangles[t][0]];
            ScreenVertex v1 = screen[mesh.triangles[t][1]];
            ScreenVertex v2 = screen[mesh.triangles[t][2]];
            int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
            if (area == 0) continue;
            if (area < 0) {
                std::swap(v1, v2);
                area = -area;
            }
            const int64_t min_x = std::max<int64_t>(0, std::min({v0.x, v1.x, v2.x}) / kSubpixel - 1);
            const int64_t max_x = std::min<int64_t>(width - 1, std::max({v0.x, v1.x, v2.x}) / kSubpixel + 1);
            const int64_t min_y = std::max<int64_t>(
                {0, std::min({v0.y, v1.y, v2.y}) / kSubpixel - 1, static_cast<int64_t>(band) * kBandRows});
            const int64_t max_y = std::min<int64_t>({height - 1, std::max({v0.y, v1.y, v2.y}) / kSubpixel + 1,
                                                     static_cast<int64_t>(band + 1) * kBandRows - 1});
            if (min_x > max_x || min_y > max_y) continue;

            // Edge function of a -> b at p: (b - a) x (p - a), positive inside. Along a row
            // each edge bounds the covered columns from one side; the bound is carried from
            // row to row and settled by the exact integer test, so a row costs about as
            // much as the pixels it covers, whatever the triangle's shape.
            struct Edge {
                int64_t step_x, step_y;
                int64_t value;  // edge function + bias at column `bound` of the current row
                int64_t bound;  // first (step_x > 0) or last (step_x < 0) covered column
            };
            const int64_t px = min_x * kSubpixel + kSubpixel / 2, py = min_y * kSubpixel + kSubpixel / 2;
            const auto make_edge = [&](const ScreenVertex& a, const ScreenVertex& b) {
                Edge e;
                e.step_x = -(b.y - a.y) * kSubpixel;
                e.step_y = (b.x - a.x) * kSubpixel;
                // The bias makes ties count only for the edge that owns them.
                e.value = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) + (owns_ties(a, b) ? 0 : -1);
                e.bound = 0;
                return e;
            };
            std::array<Edge, 3> edges = {make_edge(v1, v2), make_edge(v2, v0), make_edge(v0, v1)};
            const double inv_area = 1.0 / static_cast<double>(area);
            // Depth at the row's column 0 and its steps, from the three weights.
            double d_row = (static_cast<double>(edges[0].value) * v0.depth +
                            static_cast<double>(edges[1].value) * v1.depth +
                            static_cast<double>(edges[2].value) * v2.depth) *
                           inv_area;
            const double d_step_x = (static_cast<double>(edges[0].step_x) * v0.depth +
                                     static_cast<double>(edges[1].step_x) * v1.depth +
                                     static_cast<double>(edges[2].step_x) * v2.depth) *
                                    inv_area;
            const double d_step_y = (static_cast<double>(edges[0].step_y) * v0.depth +
                                     static_cast<double>(edges[1].step_y) * v1.depth +
                                     static_cast<double>(edges[2].step_y) * v2.depth) *
                                    inv_area;
            const QRgb colour = mesh.colours[t];
            const int64_t columns = max_x - min_x;

            for (int64_t y = min_y; y <= max_y; ++y, d_row += d_step_y) {
                int64_t first = 0, last = columns;
                for (Edge& e : edges) {
                    if (e.step_x > 0) {  // covered from the first column with value >= 0
                        while (e.value < 0) e.value += e.step_x, ++e.bound;
                        while (e.value - e.step_x >= 0) e.value -= e.step_x, --e.bound;
                        first = std::max(first, e.bound);
                    } else if (e.step_x < 0) {  // covered up to the last column with value >= 0
                        while (e.value < 0) e.value -= e.step_x, --e.bound;
                        while (e.value + e.step_x >= 0) e.value += e.step_x, ++e.bound;
                        last = std::min(last, e.bound);
                    } else if (e.value < 0) {
                        last = -1;
                    }
                    e.value += e.step_y;
                }
                if (first > last) continue;
                QRgb* row = pixels + y * stride + min_x;
                float* depth_row = depth_buffer.data() + y * width + min_x;
                double d = d_row + d_step_x * static_cast<double>(first);
                for (int64_t x = first; x <= last; ++x, d += d_step_x) {
                    const auto depth = static_cast<float>(d);
                    if (depth > depth_row[x]) {
                        depth_row[x] = depth;
                        row[x] = colour;
                    }
                }
            }
        }
}
