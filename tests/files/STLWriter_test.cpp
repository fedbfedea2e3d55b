#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/STLWriter.h"
#include "spectral/Terrain.h"
#include "spectral/TerrainMesh.h"
#include "support/FileSizeLimit.h"
#include "support/SmallFilesystem.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {

// A terrain of rows x cols with bumpy heights, some at the floor.
Terrain bumpy_terrain(int rows, int cols)
{
    Terrain t;
    t.rows = rows;
    t.cols = cols;
    for (int j = 0; j < cols; ++j) t.time.push_back(j * 2.5 / 60);
    for (int i = 0; i < rows; ++i) t.frequency.push_back(i * 0.4);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t.heights.push_back(std::max(0.0, 20 * std::sin(i * 0.7 + j * 0.3)));
    return t;
}

struct STLTriangle {
    float normal[3];
    float vertex[3][3];
};

// The binary STL read back: header, count and triangles.
struct STLFile {
    std::string header;
    uint32_t count = 0;
    std::vector<STLTriangle> triangles;
    size_t bytes = 0;
};

STLFile read_stl(const std::filesystem::path& path)
{
    const std::string bytes = read_file(path);
    STLFile f;
    f.bytes = bytes.size();
    if (bytes.size() < 84) return f;
    f.header = bytes.substr(0, 80);
    std::memcpy(&f.count, bytes.data() + 80, 4);
    for (size_t k = 0; 84 + (k + 1) * 50 <= bytes.size(); ++k) {
        STLTriangle t;
        std::memcpy(&t, bytes.data() + 84 + k * 50, 48);
        f.triangles.push_back(t);
    }
    return f;
}

double signed_volume(const TriangleMesh& mesh)
{
    double volume = 0;
    for (const auto& t : mesh.triangles) {
        const MeshVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]], &c = mesh.vertices[t[2]];
        volume +=
            (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) /
            6;
    }
    return volume;
}

}  // namespace

// Vertex i x cols + j at (time[j], frequency[i], height); per cell (p1, p2, p3) then
// (p2, p4, p3); in the file every normal is a unit vector pointing up.
TEST(TerrainSTL, OpenSurfaceInCellOrderWithUpwardUnitNormals)
{
    const Terrain t = bumpy_terrain(101, 480);
    const TriangleMesh mesh = terrain_surface_mesh(t);
    ASSERT_EQ(mesh.vertices.size(), 48480u);
    ASSERT_EQ(mesh.triangles.size(), 95800u);
    EXPECT_EQ(mesh.triangles[0], (std::array<uint32_t, 3>{0, 1, 480}));
    EXPECT_EQ(mesh.triangles[1], (std::array<uint32_t, 3>{1, 481, 480}));
    EXPECT_EQ(mesh.triangles[2], (std::array<uint32_t, 3>{1, 2, 481}));
    EXPECT_EQ(mesh.vertices[480 * 3 + 7].x, t.time[7]);
    EXPECT_EQ(mesh.vertices[480 * 3 + 7].y, t.frequency[3]);
    EXPECT_EQ(mesh.vertices[480 * 3 + 7].z, t.height(3, 7));

    TempDir dir;
    write_binary_stl(dir / "terrain.stl", mesh, "Orvanta test");
    const STLFile file = read_stl(dir / "terrain.stl");
    EXPECT_EQ(file.bytes, 84u + 50u * 95800u);
    EXPECT_EQ(file.header.rfind("Orvanta test", 0), 0u);
    ASSERT_EQ(file.count, 95800u);
    ASSERT_EQ(file.triangles.size(), 95800u);
    // The second triangle's corners in order: vertices 1, 481, 480.
    const STLTriangle& second = file.triangles[1];
    EXPECT_FLOAT_EQ(second.vertex[0][0], static_cast<float>(t.time[1]));
    EXPECT_FLOAT_EQ(second.vertex[1][1], static_cast<float>(t.frequency[1]));
    EXPECT_FLOAT_EQ(second.vertex[2][2], static_cast<float>(t.height(1, 0)));
    for (const STLTriangle& tri : file.triangles) {
        const double length = std::hypot(tri.normal[0], tri.normal[1], tri.normal[2]);
        ASSERT_NEAR(length, 1.0, 1e-5);
        ASSERT_GT(tri.normal[2], 0);
    }
}

TEST(TerrainSTL, OneRowOrOneColumnGivesNoTriangles)
{
    for (auto [rows, cols] : {std::pair{1, 480}, std::pair{101, 1}}) {
        EXPECT_TRUE(terrain_surface_mesh(bumpy_terrain(rows, cols)).triangles.empty());
        EXPECT_TRUE(terrain_solid_mesh(bumpy_terrain(rows, cols)).triangles.empty());
    }
    TempDir dir;
    write_binary_stl(dir / "empty.stl", terrain_surface_mesh(bumpy_terrain(1, 480)), "x");
    const STLFile file = read_stl(dir / "empty.stl");
    EXPECT_EQ(file.bytes, 84u);
    EXPECT_EQ(file.count, 0u);
}

// Watertight: every edge is used by exactly two triangles, once in each direction
// (so the turns agree and the normals all face one way), and the enclosed volume is
// positive (outward normals), equal to the top's volume above the base at z = -1.
TEST(TerrainSTL, ClosedSolidIsWatertightWithOutwardNormals)
{
    const Terrain t = bumpy_terrain(7, 9);
    const TriangleMesh solid = terrain_solid_mesh(t);
    const TriangleMesh top = terrain_surface_mesh(t);
    ASSERT_GE(solid.triangles.size(), top.triangles.size());
    for (size_t k = 0; k < top.triangles.size(); ++k) ASSERT_EQ(solid.triangles[k], top.triangles[k]);

    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const auto& tri : solid.triangles)
        for (int e = 0; e < 3; ++e) ++directed[{tri[e], tri[(e + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    for (const MeshVertex& v : solid.vertices) EXPECT_GE(v.z, kSolidBaseZ);

    // Volume under the surface (each cell's two triangles, prisms down to the base).
    double expected = 0;
    for (const auto& tri : top.triangles) {
        const MeshVertex &a = top.vertices[tri[0]], &b = top.vertices[tri[1]], &c = top.vertices[tri[2]];
        const double area = 0.5 * std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        expected += area * ((a.z + b.z + c.z) / 3 - kSolidBaseZ);
    }
    EXPECT_GT(signed_volume(solid), 0);
    EXPECT_NEAR(signed_volume(solid), expected, 1e-9 * expected);
}

TEST(TerrainSTL, UnwritableFolderThrowsAndLeavesNoFile)
{
    TempDir dir;
    EXPECT_THROW(write_binary_stl(dir / "missing" / "t.stl", terrain_surface_mesh(bumpy_terrain(2, 2)), "x"),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A write that fails part-way (a full disk; here a file size limit, which fails the same
// way) names the system's cause, and the earlier file stays whole.
TEST(TerrainSTL, AFailedWriteGivesItsCauseAndKeepsTheEarlierFile)
{
    TempDir dir;
    const auto path = dir / "t.stl";
    write_binary_stl(path, terrain_surface_mesh(bumpy_terrain(3, 3)), "earlier");
    const std::string earlier = read_file(path);
    std::string message;
    {
        const FileSizeLimit limit(1000);  // far below the 40 x 40 terrain's mesh
        try {
            write_binary_stl(path, terrain_surface_mesh(bumpy_terrain(40, 40)), "x");
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    }
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_EQ(read_file(path), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TerrainSTL, AFullDiskGivesItsCauseAndKeepsTheEarlierFile)
{
    SmallFilesystem disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "no small filesystem here: " << disk.why_not();
    const std::filesystem::path target = disk / "t.stl";
    std::ofstream(target, std::ios::binary) << "earlier mesh";
    disk.leave_free(16 * 1024);
    try {
        write_binary_stl(target, terrain_surface_mesh(bumpy_terrain(60, 60)), "x");  // about 350 kB
        ADD_FAILURE() << "no error on a full disk";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(target), "earlier mesh");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "t.stl"}));
}
