#include "plot3d/DepthRasterizer.h"

#include <algorithm>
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
    const int width = size.width(), height = size.height();
    std::vector<float> depth_buffer(static_cast<std::size_t>(width) * height,
                                    -std::numeric_limits<float>::infinity());

    std::vector<ScreenVertex> screen(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const ScreenPoint p = camera.project(mesh.vertices[v]);
        screen[v].x = std::llround((viewport.centre_x + viewport.scale * p.x) * kSubpixel);
        screen[v].y = std::llround((viewport.centre_y - viewport.scale * p.y) * kSubpixel);
        screen[v].depth = static_cast<float>(p.depth);
    }

    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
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
        const int64_t min_y = std::max<int64_t>(0, std::min({v0.y, v1.y, v2.y}) / kSubpixel - 1);
        const int64_t max_y = std::min<int64_t>(height - 1, std::max({v0.y, v1.y, v2.y}) / kSubpixel + 1);
        if (min_x > max_x || min_y > max_y) continue;

        // Edge function of a -> b at p: (b - a) x (p - a), positive inside.
        struct Edge {
            int64_t step_x, step_y, row_start;
            int64_t bias;  // 0 when the edge owns ties, -1 otherwise (strict test)
        };
        const auto make_edge = [&](const ScreenVertex& a, const ScreenVertex& b) {
            const int64_t px = min_x * kSubpixel + kSubpixel / 2, py = min_y * kSubpixel + kSubpixel / 2;
            Edge e;
            e.step_x = -(b.y - a.y) * kSubpixel;
            e.step_y = (b.x - a.x) * kSubpixel;
            e.row_start = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            e.bias = owns_ties(a, b) ? 0 : -1;
            return e;
        };
        Edge e0 = make_edge(v1, v2), e1 = make_edge(v2, v0), e2 = make_edge(v0, v1);
        const double inv_area = 1.0 / static_cast<double>(area);
        const QRgb colour = mesh.colours[t];

        for (int64_t y = min_y; y <= max_y; ++y) {
            int64_t w0 = e0.row_start, w1 = e1.row_start, w2 = e2.row_start;
            QRgb* row = pixels + y * stride;
            float* depth_row = depth_buffer.data() + y * width;
            for (int64_t x = min_x; x <= max_x; ++x) {
                if ((w0 + e0.bias) >= 0 && (w1 + e1.bias) >= 0 && (w2 + e2.bias) >= 0) {
                    const auto depth = static_cast<float>((static_cast<double>(w0) * v0.depth +
                                                           static_cast<double>(w1) * v1.depth +
                                                           static_cast<double>(w2) * v2.depth) *
                                                          inv_area);
                    if (depth > depth_row[x]) {
                        depth_row[x] = depth;
                        row[x] = colour;
                    }
                }
                w0 += e0.step_x;
                w1 += e1.step_x;
                w2 += e2.step_x;
            }
            e0.row_start += e0.step_y;
            e1.row_start += e1.step_y;
            e2.row_start += e2.step_y;
        }
    }
    return image;
}
