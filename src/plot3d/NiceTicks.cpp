/*
 * Places evenly spaced ticks by trying steps from wide to narrow, and prints a tick with the
 * decimals its step needs.
 */
#include "plot3d/NiceTicks.h"

#include <cmath>
#include <cstdio>

std::vector<double> nice_ticks(double lo, double hi, int min_ticks)
{
    std::vector<double> ticks;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    const double span = hi - lo;
    const double steps[] = {5, 2.5, 2, 1};
    // For 0 to 10 with four ticks wanted, 50, 25, 20, 10 and 5 give too few; 2.5 gives five.
    for (double exponent = std::floor(std::log10(span)); exponent > std::log10(span) - 4; exponent -= 1) {
        for (double mantissa : steps) {
            const double step = mantissa * std::pow(10.0, exponent);
            // The 1e-9 slack keeps a tick that rounding puts just outside either limit.
            const double first = std::ceil(lo / step - 1e-9) * step;
            const int count = static_cast<int>(std::floor((hi - first) / step + 1e-9)) + 1;
            if (count < min_ticks) continue;
            for (int k = 0; k < count; ++k) {
                const double t = first + k * step;
                ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
            }
            return ticks;
        }
    }
    return ticks;
}

std::string tick_text(double value, double step)
{
    int decimals = 0;
    while (decimals < 6 &&
           std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
               1e-6 * std::pow(10.0, decimals))
        ++decimals;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::abs(value));
    std::string text(buffer);
    // The sign is added after rounding, so a value that prints as all zeros carries none.
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text = "\xE2\x88\x92" + text;
    return text;
}
