#pragma once
#include <optional>
#include <span>
#include <vector>

// Spectral edge frequency of one epoch: the frequency of the first displayed bin k
// (0 Hz upward) at which the running sum of magnitudes m_0 + ... + m_k is strictly
// greater than sefPercent percent of the sum over all num_frequency_points displayed
// bins. Magnitudes, not powers. f and linear_data are in centred order (as the grid and
// calc_epoch_spectrum give them), linear_data before the zero replacement.
// No value when the total is 0 or not a number. Throws std::invalid_argument when f and
// linear_data differ in length or num_frequency_points exceeds it.
std::optional<double> spectral_edge_frequency(const std::vector<double>& f,
                                              const std::vector<double>& linear_data,
                                              int num_frequency_points, int sefPercent);

// The same rule over the magnitudes of the displayed bins in natural order (0 Hz
// first, all of `magnitudes`): the bin k whose running sum first exceeds sefPercent
// percent of the total, added in the same order, or no value. For the per-epoch trends,
// which ask for several percentages of one epoch.
std::optional<int> spectral_edge_bin(std::span<const double> magnitudes, double sefPercent);
