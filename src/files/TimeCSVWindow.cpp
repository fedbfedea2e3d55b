/*
 * Converts a start time and a duration into a half-open range of sample indices, or the first
 * fault met.
 */
#include "files/TimeCSVWindow.h"

#include <cmath>

TimeCSVWindow time_csv_window(double sampleRate, int64_t num_samples, double start_seconds, double T_slow)
{
    using Fault = TimeCSVWindow::Fault;
    const auto M = static_cast<double>(num_samples);
    // The indices stay doubles until checked; the negated tests also refuse NaN.
    const double start_index = std::trunc(sampleRate * start_seconds);
    if (!(start_index >= 0 && start_index < M)) return {Fault::start_outside};
    // At 200 Hz, a start of 1.5 s and T_slow of 2 s give samples 300 to 699, with 700 as the end.
    const double end_index = std::trunc(sampleRate * (start_seconds + T_slow));
    if (!(end_index > 0 && end_index < M)) return {Fault::end_outside};
    if (end_index <= start_index) return {Fault::empty};
    return {Fault::none, static_cast<int64_t>(start_index), static_cast<int64_t>(end_index)};
}
