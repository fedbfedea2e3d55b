#pragma once
#include <cstddef>
#include <vector>

struct DSAMatrix;
class ProgressSink;

// The DSA window as a terrain: heights in dB above a floor, none negative.
// Row i is a frequency bin rising from 0 Hz at row 0; column j an epoch of the slow
// window, oldest first. The point of row i, column j lies at (time[j], frequency[i]).
struct Terrain {
    int rows = 0;
    int cols = 0;
    std::vector<double> heights;    // row-major, rows x cols
    std::vector<double> time;       // cols values, minutes, 0 .. T_slow / 60 evenly
    std::vector<double> frequency;  // rows values, Hz: the bins' true frequencies
    // cols flags: the epoch is a gap, not data (drawn apart; the mesh ignores it). Empty: none.
    std::vector<bool> no_data_columns;

    double height(int i, int j) const { return heights[static_cast<std::size_t>(i) * cols + j]; }
};

// What the terrain is built from besides the matrix.
struct TerrainParameters {
    double T_slow = 1200;       // s
    double min_db_power = -40;  // dB
    double height_floor = -10;  // dB; height 0 lies at min_db_power + height_floor
    int filter_size = 0;        // median window filter_size rows x 5 filter_size columns; <= 0: none
};

// The terrain of a DSA matrix (rows highest frequency first, as get_dsa_frame gives
// them): rows reversed, smoothed, the floor subtracted, negatives set to 0, axes.
// The frequency axis is the matrix's own row frequencies (reversed): where the bins
// are 1 / T_fast apart up to max_plot_frequency these are the evenly spaced points
// from 0 to max_plot_frequency; elsewhere even spacing would misplace every row.
// The smoothing asks `progress`, when given, between rows whether to stop.
Terrain prepare_terrain(const DSAMatrix& matrix, const TerrainParameters& parameters,
                        const ProgressSink* progress = nullptr);

// The dB that the terrain's heights stand on: the matrix's rows reversed (0 Hz first)
// and smoothed by parameters.filter_size, row-major, before the floor is subtracted.
std::vector<double> terrain_db(const DSAMatrix& matrix, int filter_size,
                               const ProgressSink* progress = nullptr);
// The terrain of such dB values (rows and row frequencies from `matrix`).
Terrain terrain_of_db(std::vector<double> db, const DSAMatrix& matrix, const TerrainParameters& parameters);

// Colour limits of the surfaces in height units: the heights of min_db_power and of
// max_db_power, -height_floor .. max_db_power - min_db_power - height_floor.
struct HeightLimits {
    double low = 0;
    double high = 1;
};
HeightLimits terrain_colour_limits(double min_db_power, double max_db_power, double height_floor);
