#pragma once
#include <cstdint>

#include "spectral/EpochGrid.h"

// The three ways outputs place a bin on a frequency scale. Every output takes its
// frequencies from here.
//
// 1. True frequency: bin k lies at k x df (EpochGrid::frequency_of). The DSA matrix's
//    row_frequencies, the SEF, the SEF overlay, the 3D frequency axis and the STL's y
//    coordinates use it.
// 2. CSV row label: k x sampleRate / num_samples, the product formed first. It is the
//    double nearest the bin's true frequency and, when sampleRate x T_fast is whole,
//    equals k / T_fast to the last bit, which k x df (df already rounded) misses by one
//    unit in the last digit for about a third of the bins (1.2000000000000002 for 1.2).
// 3. Axis positions: a frequency axis runs from 0 to frequency_axis_top, and the rows
//    of a matrix share that span equally (row r of P covers the r-th band from the
//    top), so each band's centre lies within half a band of its bin's true frequency.

// True frequency of bin k >= 0.
inline double bin_frequency(const EpochGrid& grid, int k) { return grid.frequency_of(k); }

// Label of the CSV row that holds bin k.
inline double csv_row_frequency(int k, double sampleRate, int64_t num_samples)
{
    return k * sampleRate / static_cast<double>(num_samples);
}

// True when the top displayed bin f_top is max_plot_frequency, up to the rounding of
// k x df (250 Hz gives 39.99999999999999 for 40).
bool is_max_plot_frequency(double f_top, double max_plot_frequency);

// Top edge of a frequency axis in Hz: max_plot_frequency when the top bin is at it,
// else the top bin itself (a 64 Hz recording ends at 31.6 Hz); never 0.
double frequency_axis_top(double f_top, double max_plot_frequency);
