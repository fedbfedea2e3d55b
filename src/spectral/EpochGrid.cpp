#include "spectral/EpochGrid.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

std::string describe(double sampleRate, double T_fast)
{
    std::ostringstream text;
    text << "T_fast = " << T_fast << " s at sampleRate " << sampleRate << " Hz";
    return text.str();
}

}  // namespace

int64_t EpochGrid::samples_per_epoch(double sampleRate, double T_fast)
{
    // Both factors must be positive on their own: two negatives would make a
    // plausible-looking product.
    const double product = sampleRate * T_fast;
    if (!(sampleRate > 0) || !(T_fast > 0) || !(product >= 1.0))
        throw std::invalid_argument("An epoch of " + describe(sampleRate, T_fast) +
                                    " holds fewer than one sample.");
    // The FFT takes an int length.
    if (!(product < static_cast<double>(INT_MAX) + 1.0))
        throw std::invalid_argument("An epoch of " + describe(sampleRate, T_fast) +
                                    " holds too many samples to transform.");
    return static_cast<int64_t>(std::floor(product));
}

EpochGrid EpochGrid::make(double sampleRate, double T_fast, double max_plot_frequency)
{
    EpochGrid grid;
    const int64_t n = samples_per_epoch(sampleRate, T_fast);
    grid.num_samples = n;
    // This order of operations is part of the grid's definition: sampleRate / n can
    // differ in the last bit, and at 81.2 Hz that moves bin 100 to either side of 40 Hz.
    grid.df = 1.0 / (static_cast<double>(n) * (1.0 / sampleRate));

    grid.frequencies.reserve(static_cast<size_t>(n));
    for (int64_t k = -(n / 2); k <= (n - 1) / 2; ++k) {
        const double f = static_cast<double>(k) * grid.df;
        grid.frequencies.push_back(f);
        if (0.0 <= f && f <= max_plot_frequency) ++grid.num_frequency_points;
    }
    return grid;
}
