/*
 * Builds triangle meshes from a terrain grid, either the open upper surface or a closed solid.
 * Vertices are appended row by row and triangles find them by index arithmetic, so the two orders
 * must agree. The solid adds a second copy of the grid at the base height, offset by the vertex
 * count of the first, and joins both copies with walls along the border.
 */
#include "spectral/TerrainMesh.h"

#include <cstddef>

#include "spectral/Terrain.h"

namespace {

void add_grid_vertices(const Terrain& terrain, bool base, std::vector<MeshVertex>& out)
{
    for (int i = 0; i < terrain.rows; ++i)
        for (int j = 0; j < terrain.cols; ++j)
            out.push_back({terrain.time[static_cast<std::size_t>(j)],
                           terrain.frequency[static_cast<std::size_t>(i)],
                           base ? kSolidBaseZ : terrain.height(i, j)});
}

// Two triangles per cell from vertex `first` on; `facing_down` reverses their turn.
void add_grid_triangles(const Terrain& terrain, uint32_t first, bool facing_down,
                        std::vector<std::array<uint32_t, 3>>& out)
{
    const auto cols = static_cast<uint32_t>(terrain.cols);
    for (int i = 0; i + 1 < terrain.rows; ++i) {
        for (int j = 0; j + 1 < terrain.cols; ++j) {
            // With 3 columns and first = 0, cell (1, 0) has p1 = 3, p2 = 4, p3 = 6 and p4 = 7.
            const uint32_t p1 = first + static_cast<uint32_t>(i) * cols + static_cast<uint32_t>(j);
            const uint32_t p2 = p1 + 1, p3 = p1 + cols, p4 = p3 + 1;
            if (facing_down) {
                // Both windings split the cell along the diagonal p2-p3; only the direction of the
                // normal changes.
                out.push_back({p1, p3, p2});
                out.push_back({p2, p3, p4});
            } else {
                out.push_back({p1, p2, p3});
                out.push_back({p2, p4, p3});
            }
        }
    }
}

}  // namespace

TriangleMesh terrain_surface_mesh(const Terrain& terrain)
{
    TriangleMesh mesh;
    mesh.vertices.reserve(static_cast<std::size_t>(terrain.rows) * terrain.cols);
    add_grid_vertices(terrain, false, mesh.vertices);
    if (terrain.rows > 1 && terrain.cols > 1)
        mesh.triangles.reserve(2 * static_cast<std::size_t>(terrain.rows - 1) * (terrain.cols - 1));
    add_grid_triangles(terrain, 0, false, mesh.triangles);
    return mesh;
}

TriangleMesh terrain_solid_mesh(const Terrain& terrain)
{
    TriangleMesh mesh;
    if (terrain.rows < 2 || terrain.cols < 2) {
        add_grid_vertices(terrain, false, mesh.vertices);
        return mesh;
    }
    const auto base = static_cast<uint32_t>(terrain.rows) * static_cast<uint32_t>(terrain.cols);
    mesh.vertices.reserve(2 * static_cast<std::size_t>(base));
    add_grid_vertices(terrain, false, mesh.vertices);
    add_grid_vertices(terrain, true, mesh.vertices);
    add_grid_triangles(terrain, 0, false, mesh.triangles);

    // The border counter-clockwise seen from above (time to the right, frequency up);
    // the inside lies to the left of each step, so each wall faces to its right.
    const auto at = [&](int i, int j) { return static_cast<uint32_t>(i * terrain.cols + j); };
    std::vector<uint32_t> loop;
    // Each side leaves out its last corner, which the next side starts with, so no vertex repeats.
    // A 3 x 3 grid gives 0, 1, 2, 5, 8, 7, 6, 3.
    for (int j = 0; j < terrain.cols - 1; ++j) loop.push_back(at(0, j));
    for (int i = 0; i < terrain.rows - 1; ++i) loop.push_back(at(i, terrain.cols - 1));
    for (int j = terrain.cols - 1; j > 0; --j) loop.push_back(at(terrain.rows - 1, j));
    for (int i = terrain.rows - 1; i > 0; --i) loop.push_back(at(i, 0));
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const uint32_t top_a = loop[k], top_b = loop[(k + 1) % loop.size()];
        const uint32_t bottom_a = top_a + base, bottom_b = top_b + base;
        // The wall runs its top edge from b to a and its bottom edge from a to b, opposite to the
        // surface and the base, as consistent winding across a shared edge requires.
        mesh.triangles.push_back({top_a, bottom_a, bottom_b});
        mesh.triangles.push_back({top_a, bottom_b, top_b});
    }

    add_grid_triangles(terrain, base, true, mesh.triangles);
    return mesh;
}
