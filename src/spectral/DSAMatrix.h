#pragma once
#include <cstddef>
#include <vector>

// A DSA matrix: one row per displayed bin, highest frequency first and 0 Hz last;
// one column per epoch of the slow window, oldest first; values in dB.
struct DSAMatrix {
    int rows = 0;                         // num_frequency_points
    int cols = 0;                         // num_image_frames = int(T_slow / T_fast)
    std::vector<double> values;           // row-major, rows x cols
    std::vector<double> row_frequencies;  // Hz of each row's bin (descending)
    double f_top = 0;                     // frequency of row 0, the highest displayed bin

    double at(int r, int c) const { return values[static_cast<size_t>(r) * cols + c]; }
    double& at(int r, int c) { return values[static_cast<size_t>(r) * cols + c]; }
};
