/*
 * Writes the terrain to a binary STL file, as an open surface or a closed solid. The ending is
 * checked before the costly terrain is built, and building it may settle the renderer's dB range.
 */
#include <string>

#include "files/STLWriter.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "settings/Version.h"
#include "spectral/TerrainMesh.h"

void DSADisplay::create_stl_file(double time_min, double height_floor, int filter_size, bool closed_solid,
                                 const ProgressSink* progress)
{
    if (get_ouput_file_ending() != "stl") {
        external_broadcast("Output file type is not STL. Error.", "error");
        return;
    }
    const Terrain terrain = prepare_output_terrain(time_min, height_floor, filter_size, progress);
    const TriangleMesh mesh = closed_solid ? terrain_solid_mesh(terrain) : terrain_surface_mesh(terrain);
    const std::string header = std::string("Orvanta v") + kOrvantaVersion +
                               " terrain: x time (min), y frequency " + "(Hz), z power (dB) above the floor";
    // Last chance to stop: a cancel throws here, before write_binary_stl has begun the file.
    throw_if_cancelled(progress);
    write_binary_stl(outputFileName, mesh, header);
    external_broadcast("STL Ouput Written", "success");
}
