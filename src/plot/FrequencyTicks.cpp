/*
 * Chooses tick positions for a frequency axis and makes each label from the same value as its
 * position. Fixed quarters are used when the axis ends at the plot's maximum, a searched round
 * step otherwise.
 */
#include "plot/FrequencyTicks.h"

#include <cmath>

#include "spectral/FrequencyConventions.h"

QString frequency_text(double f)
{
    const double whole = std::round(f);
    if (std::abs(f - whole) < 1e-9) return QString::number(static_cast<qint64>(whole));
    return QString::number(f, 'g', 6);
}

std::vector<FrequencyTick> dsa_frequency_ticks(double f_top, double max_plot_frequency)
{
    const double span = frequency_axis_top(f_top, max_plot_frequency);
    std::vector<FrequencyTick> ticks;
    if (is_max_plot_frequency(span, max_plot_frequency)) {
        for (int i = 0; i <= 4; ++i) {
            const double f = i * max_plot_frequency / 4;
            ticks.push_back({f, frequency_text(f)});
        }
        return ticks;
    }
    // The smallest round step that gives at most five intervals.
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / 5)));
    // The fallback when no multiplier fits: a span of 31.6 gives magnitude 1, where even 5 leaves
    // 6.32 intervals, so the step stays 10.
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (span / (m * magnitude) <= 5 + 1e-9) {
            step = m * magnitude;
            break;
        }
    }
    // The tolerance keeps a last tick that rounding puts just past the span.
    for (int i = 0; i * step <= span * (1 + 1e-9); ++i) ticks.push_back({i * step, frequency_text(i * step)});
    return ticks;
}
