/*
 * Turns a terrain, a grid of heights over time and frequency, into coloured triangles in box
 * coordinates. The limits that terrain_limits measures scale every vertex, while strided_lines
 * picks the rows and columns that build keeps. Vertices, triangles and colours are filled in one
 * fixed order, because they refer to each other by position alone.
 */
#include "plot3d/SurfaceMesh3D.h"

#include <algorithm>
#include <cstddef>

#include "figure/JetColormap.h"
#include "figure/NoDataColour.h"

namespace {

void span(const std::vector<double>& values, double& lo, double& hi)
{
    // Empty input keeps 0 .. 1, and a constant series of 3 becomes 2.5 .. 3.5, since to_box
    // divides by hi - lo.
    lo = 0;
    hi = 1;
    if (values.empty()) return;
    const auto [min_it, max_it] = std::minmax_element(values.begin(), values.end());
    lo = *min_it;
    hi = *max_it;
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
}

}  // namespace

AxesLimits terrain_limits(const Terrain& terrain)
{
    AxesLimits limits;
    span(terrain.time, limits.x_lo, limits.x_hi);
    span(terrain.frequency, limits.y_lo, limits.y_hi);
    span(terrain.heights, limits.z_lo, limits.z_hi);
    return limits;
}

std::vector<int> strided_lines(int n, int stride)
{
    std::vector<int> lines;
    stride = std::max(stride, 1);
    // Stopping short of n - 1 keeps the last point from being added twice: n = 10 with stride 4
    // gives 0, 4, 8 and then 9.
    for (int k = 0; k < n - 1; k += stride) lines.push_back(k);
    if (n > 0) lines.push_back(n - 1);
    return lines;
}

// Integer form of rounding up: n = 120 gives 169 / 50 = 3.
int default_surface_stride(int n) { return std::max(1, (n + 49) / 50); }

SurfaceMesh3D SurfaceMesh3D::build(const Terrain& terrain, const AxesLimits& limits,
                                   HeightLimits colour_limits, SurfaceKind kind, int row_stride,
                                   int col_stride)
{
    SurfaceMesh3D mesh;
    // Strides passed in are ignored for this kind.
    if (kind == SurfaceKind::triangles) row_stride = col_stride = 1;
    const std::vector<int> rows = strided_lines(terrain.rows, row_stride);
    const std::vector<int> cols = strided_lines(terrain.cols, col_stride);
    const auto n_cols = static_cast<uint32_t>(cols.size());

    mesh.vertices.reserve(rows.size() * cols.size());
    for (int i : rows)
        for (int j : cols)
            mesh.vertices.push_back(limits.to_box(terrain.time[static_cast<std::size_t>(j)],
                                                  terrain.frequency[static_cast<std::size_t>(i)],
                                                  terrain.height(i, j)));

    const auto colour = [&](double mean) { return jet_rgb(mean, colour_limits.low, colour_limits.high); };
    // A cell stands for the epochs from its left column up to, not including, its right
    // one: a gap among them shows the cell as no data.
    std::vector<char> gap_cell(cols.size(), 0);
    // A flag list whose length differs from the column count is ignored, and then no cell is a
    // gap.
    if (terrain.no_data_columns.size() == static_cast<std::size_t>(terrain.cols))
        for (std::size_t b = 0; b + 1 < cols.size(); ++b)
            for (int j = cols[b]; j < cols[b + 1]; ++j)
                gap_cell[b] |= terrain.no_data_columns[static_cast<std::size_t>(j)];
    for (std::size_t a = 0; a + 1 < rows.size(); ++a) {
        for (std::size_t b = 0; b + 1 < cols.size(); ++b) {
            // Vertices were stored row by row, so with 4 columns the cell a = 1, b = 2 has corners
            // 6, 7, 10 and 11. Its two triangles share the diagonal p2 to p3.
            const uint32_t p1 = static_cast<uint32_t>(a) * n_cols + static_cast<uint32_t>(b);
            const uint32_t p2 = p1 + 1, p3 = p1 + n_cols, p4 = p3 + 1;
            const double h1 = terrain.height(rows[a], cols[b]), h2 = terrain.height(rows[a], cols[b + 1]);
            const double h3 = terrain.height(rows[a + 1], cols[b]),
                         h4 = terrain.height(rows[a + 1], cols[b + 1]);
            mesh.triangles.push_back({p1, p2, p3});
            mesh.triangles.push_back({p2, p4, p3});
            // Each branch adds exactly two colours, matching the two triangles above.
            if (gap_cell[b]) {
                mesh.colours.push_back(kNoDataRgb);
                mesh.colours.push_back(kNoDataRgb);
            } else if (kind == SurfaceKind::triangles) {
                mesh.colours.push_back(colour((h1 + h2 + h3) / 3));
                mesh.colours.push_back(colour((h2 + h4 + h3) / 3));
            } else {
                const QRgb face = colour((h1 + h2 + h3 + h4) / 4);
                mesh.colours.push_back(face);
                mesh.colours.push_back(face);
            }
        }
    }
    return mesh;
}
