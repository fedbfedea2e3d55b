/*
 * Builds the complete binary STL in one buffer, then hands it to AtomicOutput. A cursor passed by
 * reference moves through the buffer as put_u32 and put_float write, so the order of the calls is
 * the file layout.
 */
#include "files/STLWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "files/AtomicOutput.h"

namespace {

void put_u32(char*& out, uint32_t value)
{
    for (int b = 0; b < 4; ++b) *out++ = static_cast<char>((value >> (8 * b)) & 0xff);
}

// STL is little-endian IEEE single precision.
void put_float(char*& out, double value)
{
    const auto f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put_u32(out, bits);
}

}  // namespace

void write_binary_stl(const std::filesystem::path& path, const TriangleMesh& mesh, const std::string& header)
{
    constexpr std::size_t kHeaderBytes = 80, kTriangleBytes = 50;
    // A triangle takes 12 floats of 4 bytes plus 2 attribute bytes, so two triangles make 184
    // bytes in all. The zero fill already provides the attribute bytes.
    std::vector<char> bytes(kHeaderBytes + 4 + kTriangleBytes * mesh.triangles.size(), 0);
    std::memset(bytes.data(), ' ', kHeaderBytes);
    std::memcpy(bytes.data(), header.data(), std::min(header.size(), kHeaderBytes));
    char* out = bytes.data() + kHeaderBytes;
    put_u32(out, static_cast<uint32_t>(mesh.triangles.size()));

    for (const auto& triangle : mesh.triangles) {
        // at() throws on an index outside the vertices, before the output is opened.
        const MeshVertex& a = mesh.vertices.at(triangle[0]);
        const MeshVertex& b = mesh.vertices.at(triangle[1]);
        const MeshVertex& c = mesh.vertices.at(triangle[2]);
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // Cross product of b - a and c - a: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
        // Reversing the vertex order flips it.
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0) {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        for (double value : {nx, ny, nz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}) put_float(out, value);
        out += 2;  // attribute byte count, 0
    }

    // Through the exclusive descriptor: the cause of a failure (a full disk) is the system's.
    AtomicOutput output(path);
    output.write_all(bytes.data(), bytes.size());
    output.commit();
}
