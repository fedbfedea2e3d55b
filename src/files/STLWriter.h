#pragma once
#include <filesystem>
#include <string>

#include "spectral/TerrainMesh.h"

// Writes the mesh's triangles, in order and with their vertices in order, as a
// binary STL: an 80-byte header holding `header` (cut or padded with blanks), the
// triangle count, then per triangle its unit right-handed normal (zero for a
// degenerate triangle) and its three vertices as 32-bit floats. The file goes
// through AtomicOutput: an earlier file survives any failure. Throws
// OutputWriteError ("Unable to write PATH: REASON", the system's reason) when the
// file cannot be written.
void write_binary_stl(const std::filesystem::path& path, const TriangleMesh& mesh, const std::string& header);
