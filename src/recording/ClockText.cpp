/*
 * Formats a clock time as UTC text, cutting rather than rounding the fraction to hundredths.
 */
#include "recording/ClockText.h"

#include <cstdio>
#include <ctime>

std::string clock_text(std::chrono::system_clock::time_point clock)
{
    using namespace std::chrono;
    const auto whole = floor<seconds>(clock);
    // The floor above keeps this remainder non-negative: .257 s gives 25, and .004 s gives 0, so
    // no fraction is written.
    const auto hundredths = duration_cast<milliseconds>(clock - whole).count() / 10;
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    std::string out = text;
    if (hundredths > 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%02d", static_cast<int>(hundredths));
        out += fraction;
    }
    return out;
}
