/*
 * Turns a DSA matrix into terrain heights and axes in two stages. terrain_db flips the rows and
 * optionally smooths them; terrain_of_db then subtracts the floor, clamps and builds the axes.
 * prepare_terrain chains the two, and calling them separately lets one set of smoothed dB serve
 * several floors.
 */
#include "spectral/Terrain.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "spectral/DSAMatrix.h"
#include "spectral/MedianFilter.h"

std::vector<double> terrain_db(const DSAMatrix& matrix, int filter_size, const ProgressSink* progress)
{
    const std::size_t cols = static_cast<std::size_t>(matrix.cols);
    std::vector<double> db(matrix.values.size());
    for (int i = 0; i < matrix.rows; ++i) {
        // With 3 rows, row 0 of the result is row 2 of the matrix.
        const auto source = matrix.values.begin() + static_cast<std::ptrdiff_t>((matrix.rows - 1 - i) * cols);
        std::copy(source, source + static_cast<std::ptrdiff_t>(cols), db.begin() + i * cols);
    }
    if (filter_size > 0)
        db = median_filter(db, matrix.rows, matrix.cols, filter_size, 5 * filter_size, progress);
    return db;
}

Terrain prepare_terrain(const DSAMatrix& matrix, const TerrainParameters& parameters,
                        const ProgressSink* progress)
{
    return terrain_of_db(terrain_db(matrix, parameters.filter_size, progress), matrix, parameters);
}

Terrain terrain_of_db(std::vector<double> db, const DSAMatrix& matrix, const TerrainParameters& parameters)
{
    Terrain terrain;
    terrain.rows = matrix.rows;
    terrain.cols = matrix.cols;
    const std::size_t cols = static_cast<std::size_t>(matrix.cols);
    terrain.heights = std::move(db);

    const double floor_db = parameters.min_db_power + parameters.height_floor;
    // With min_db_power -40 and height_floor -10 the floor is -50 dB: -20 dB becomes height 30,
    // and -60 dB is clamped to 0.
    for (double& h : terrain.heights) h = std::max(h - floor_db, 0.0);

    // linspace(0, T_slow, cols) / 60, both ends included.
    // As numpy's linspace: j x step, the last point exactly T_slow.
    terrain.time.assign(cols, 0.0);
    // A single column has no step to divide by and keeps time 0.
    if (cols > 1) {
        const double step = parameters.T_slow / static_cast<double>(cols - 1);
        for (std::size_t j = 0; j < cols; ++j) terrain.time[j] = static_cast<double>(j) * step / 60.0;
        terrain.time[cols - 1] = parameters.T_slow / 60.0;
    }

    terrain.frequency.assign(matrix.row_frequencies.rbegin(), matrix.row_frequencies.rend());
    return terrain;
}

HeightLimits terrain_colour_limits(double min_db_power, double max_db_power, double height_floor)
{
    // For -40, 20 and -10 dB the limits are 10 and 70.
    return {-height_floor, max_db_power - min_db_power - height_floor};
}
