#pragma once
#include <cstdint>
#include <vector>

// The epoch grid of a recording: how many samples one epoch holds, the frequency of
// every FFT bin, and how many bins are displayed (0 Hz up to max_plot_frequency).
//
// Every output that shows frequencies must read them from here (frequency_of /
// f_top), not assume bins 1 / T_fast apart ending at max_plot_frequency: that holds
// only when sampleRate x T_fast is whole and the Nyquist frequency is above the
// maximum (the DSA panel, the CSV labels, the SEF overlay, the 3D frequency axis and
// the STL's y coordinates all depend on it).
struct EpochGrid {
    int64_t num_samples = 0;          // floor(sampleRate * T_fast)
    double df = 0;                    // 1 / (n * (1 / sampleRate)), in that order
    std::vector<double> frequencies;  // centred order: index 0 is bin -(n div 2)
    int num_frequency_points = 0;     // bins with 0 <= f <= max_plot_frequency

    // Throws std::invalid_argument when sampleRate x T_fast gives fewer than 1 sample.
    static EpochGrid make(double sampleRate, double T_fast, double max_plot_frequency);
    // num_samples alone, without the grid (which holds one frequency per sample): for
    // checking an epoch against the data before anything is sized by it. Throws as make.
    static int64_t samples_per_epoch(double sampleRate, double T_fast);

    // Frequency of bin k (k x df), k >= 0.
    double frequency_of(int k) const { return static_cast<double>(k) * df; }
    // Frequency of the highest displayed bin.
    double f_top() const { return frequency_of(num_frequency_points - 1); }
    // Index of bin 0 in the centred grid.
    int64_t zero_index() const { return num_samples / 2; }
};
