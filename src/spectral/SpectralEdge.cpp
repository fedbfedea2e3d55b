/*
 * Finds where a running sum of magnitudes first strictly exceeds a percentage of their total. Both
 * functions pass over the bins twice, once for the total and once for the crossing. The first
 * remaps centred arrays and returns a frequency, the second reads natural order and returns a bin
 * index.
 */
#include "spectral/SpectralEdge.h"

#include <cstddef>
#include <stdexcept>
#include <string>

std::optional<double> spectral_edge_frequency(const std::vector<double>& f,
                                              const std::vector<double>& linear_data,
                                              int num_frequency_points, int sefPercent)
{
    const std::size_t n = linear_data.size();
    if (f.size() != n)
        throw std::invalid_argument("The SEF needs one frequency per magnitude (" + std::to_string(f.size()) +
                                    " frequencies, " + std::to_string(n) + " magnitudes).");
    if (num_frequency_points < 0 || static_cast<std::size_t>(num_frequency_points) > n)
        throw std::invalid_argument("The SEF cannot take " + std::to_string(num_frequency_points) +
                                    " displayed bins of a spectrum of " + std::to_string(n) + ".");

    // Natural-order entry k sits at centred index (k + n div 2) mod n.
    const std::size_t count = static_cast<std::size_t>(num_frequency_points);
    // For n = 8, k = 0 reads index 4 and k = 4 wraps to index 0.
    const auto centred = [n](std::size_t k) { return (k + n / 2) % n; };

    double total = 0.0;
    for (std::size_t k = 0; k < count; ++k) total += linear_data[centred(k)];
    const double threshold = total * (sefPercent / 100.0);

    // The same additions in the same order as the total, so that with a positive total
    // and sefPercent below 100 the last bin always passes.
    double running = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        running += linear_data[centred(k)];
        if (running > threshold) return f[centred(k)];
    }
    // A zero total gives a threshold of 0 that zeros never exceed, and a NaN makes each comparison
    // false.
    return std::nullopt;
}

std::optional<int> spectral_edge_bin(std::span<const double> magnitudes, double sefPercent)
{
    double total = 0.0;
    for (double m : magnitudes) total += m;
    const double threshold = total * (sefPercent / 100.0);
    double running = 0.0;
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        running += magnitudes[k];
        // Magnitudes 1, 1, 2 at 50 percent give threshold 2: the sum only equals it at k = 1, so
        // the answer is 2.
        if (running > threshold) return static_cast<int>(k);
    }
    return std::nullopt;
}
