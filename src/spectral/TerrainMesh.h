#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct Terrain;

struct MeshVertex {
    double x = 0, y = 0, z = 0;
};

// Vertices and triangles (vertex indices, counter-clockwise seen from outside or
// from above, so right-handed normals point outward or upward).
struct TriangleMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
};

// The terrain's open upper surface: vertex i x cols + j at (time[j], frequency[i],
// height(i, j)) with no scaling; two triangles per cell in row-major cell order, for
// p1 = i x cols + j, p2 = p1 + 1, p3 = p1 + cols, p4 = p3 + 1: (p1, p2, p3) then
// (p2, p4, p3). A terrain of one row or one column has no triangles.
TriangleMesh terrain_surface_mesh(const Terrain& terrain);

// A closed solid for 3D printing: the same upper surface first, then side walls down
// to a flat base one unit below the floor (z = -1), then the base (the grid again,
// facing down). Watertight, every edge shared by exactly two triangles, outward
// normals. A terrain of one row or one column encloses nothing: no triangles.
TriangleMesh terrain_solid_mesh(const Terrain& terrain);

// The z of the solid's base.
inline constexpr double kSolidBaseZ = -1.0;
