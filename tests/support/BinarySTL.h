#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestFiles.h"

// A binary STL file read back: its triangles' vertices (normals dropped). `valid` is
// false when the file is not a binary STL whose triangle count matches its size.
struct BinarySTL {
    using Vertex = std::array<float, 3>;
    using Triangle = std::array<Vertex, 3>;
    bool valid = false;
    std::vector<Triangle> triangles;

    static BinarySTL read(const std::filesystem::path& p)
    {
        BinarySTL stl;
        const std::string bytes = read_file(p);
        if (bytes.size() < 84) return stl;
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 80, 4);
        if (bytes.size() != 84 + 50 * static_cast<size_t>(count)) return stl;
        stl.triangles.resize(count);
        for (uint32_t t = 0; t < count; ++t)
            std::memcpy(stl.triangles[t].data(), bytes.data() + 84 + 50 * static_cast<size_t>(t) + 12, 36);
        stl.valid = true;
        return stl;
    }
};
