#pragma once
#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

#include "plot3d/Camera3D.h"
#include "spectral/Terrain.h"

enum class SurfaceKind {
    triangles,  // the regular two-triangle split of every cell, through every grid point
    grid,       // one face per cell of the (possibly thinned) grid
};

// Data limits of the 3D axes and their map onto the box the camera looks at: x and y
// span -1 .. 1, z -0.75 .. 0.75 (the 4 : 4 : 3 box of common scientific 3D axes).
struct AxesLimits {
    double x_lo = 0, x_hi = 1, y_lo = 0, y_hi = 1, z_lo = 0, z_hi = 1;

    static constexpr double kHalfX = 1, kHalfY = 1, kHalfZ = 0.75;
    Vec3 to_box(double x, double y, double z) const
    {
        return {(2 * (x - x_lo) / (x_hi - x_lo) - 1) * kHalfX, (2 * (y - y_lo) / (y_hi - y_lo) - 1) * kHalfY,
                (2 * (z - z_lo) / (z_hi - z_lo) - 1) * kHalfZ};
    }
};

// The limits that fit the terrain: its time, frequency and height spans (a span of
// zero widened by 0.5 each side, so the box never collapses).
AxesLimits terrain_limits(const Terrain& terrain);

// Grid lines a surface draws along an axis of n points with a stride: 0, s, 2s, ...
// and always the last point (as plotting libraries sample their grid surfaces).
std::vector<int> strided_lines(int n, int stride);

// Stride of a grid surface with the plotting library's default sampling: at most
// 50 lines per axis, stride ceil(n / 50).
int default_surface_stride(int n);

// The surface ready to draw from any view: vertices in box coordinates, triangles
// and one colour per triangle, built once (a frame changes only the camera).
// Faces are coloured with jet by their mean height between the colour limits.
struct SurfaceMesh3D {
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<QRgb> colours;  // per triangle, opaque

    static SurfaceMesh3D build(const Terrain& terrain, const AxesLimits& limits, HeightLimits colour_limits,
                               SurfaceKind kind, int row_stride = 1, int col_stride = 1);
};
