/*
 * Decides where a frequency axis ends, snapping a top bin within rounding of the requested maximum
 * exactly onto it.
 */
#include "spectral/FrequencyConventions.h"

#include <algorithm>
#include <cmath>

bool is_max_plot_frequency(double f_top, double max_plot_frequency)
{
    return std::abs(f_top - max_plot_frequency) <= 1e-6 * std::max(1.0, std::abs(max_plot_frequency));
}

double frequency_axis_top(double f_top, double max_plot_frequency)
{
    if (f_top > 0) return is_max_plot_frequency(f_top, max_plot_frequency) ? max_plot_frequency : f_top;
    // No positive top bin.
    return max_plot_frequency > 0 ? max_plot_frequency : 1.0;
}
