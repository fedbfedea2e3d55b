/*
 * Splits clock times into calendar date and time of day, writes them as text, and places
 * time-of-day ticks on an axis. The formatters all go through civil(), and clock_ticks uses them
 * for its labels after choosing a step in whole seconds.
 */
#include "recording/ClockTime.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

using namespace std::chrono;

struct Civil {
    int year;
    unsigned month, day;
    long long second_of_day;
    long long millisecond;
};

// Flooring to the day, not truncating, keeps the time of day within 0 .. 24 h for moments before
// 1970 too.
Civil civil(ClockPoint t)
{
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const auto since_midnight = floor<milliseconds>(t - day).count();
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()), since_midnight / 1000, since_midnight % 1000};
}

std::string time_of_day(long long second_of_day, bool with_seconds)
{
    char text[16];
    const long long h = second_of_day / 3600, m = second_of_day / 60 % 60, s = second_of_day % 60;
    if (with_seconds)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", h, m);
    return text;
}

}  // namespace

std::string clock_date(ClockPoint t)
{
    const Civil c = civil(t);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
    return text;
}

std::string iso_date_time(ClockPoint t)
{
    const Civil c = civil(t);
    char text[8];
    std::snprintf(text, sizeof text, ".%03lld", c.millisecond);
    return clock_date(t) + "T" + time_of_day(c.second_of_day, true) + text;
}

ClockPoint clock_after(ClockPoint origin, double seconds)
{
    return origin + duration_cast<system_clock::duration>(duration<double>(seconds));
}

std::vector<ClockTick> clock_ticks(const ClockAxis& axis, double lo, double hi, int min_ticks)
{
    std::vector<ClockTick> ticks;
    // Written as negated comparisons so that NaN limits or units also give no ticks.
    if (!(hi > lo) || !(axis.seconds_per_unit > 0)) return ticks;
    static constexpr std::array<long long, 17> kSteps = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                         600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    const ClockPoint from = clock_after(axis.origin, axis.zero_s + lo * axis.seconds_per_unit);
    const ClockPoint to = clock_after(axis.origin, axis.zero_s + hi * axis.seconds_per_unit);
    // Whole seconds since the epoch of the clock: steps divide a day, so multiples of a
    // step are the same times of day on every day.
    const auto first_s = ceil<seconds>(from).time_since_epoch().count();
    const auto last_s = floor<seconds>(to).time_since_epoch().count();
    long long step = kSteps.front();
    // The steps ascend, so the last one that fits wins, and 1 s stays when none gives enough
    // ticks. From 10:02 to 10:31 with min_ticks 4, 600 s gives only 10:10, 10:20 and 10:30, while
    // 300 s gives six ticks from 10:05 on, so 300 is chosen.
    for (long long candidate : kSteps) {
        const long long first = (first_s + candidate - 1) / candidate * candidate;
        if (first <= last_s && (last_s - first) / candidate + 1 >= min_ticks) step = candidate;
    }
    const bool crosses_midnight = clock_date(from) != clock_date(to);
    std::string day_shown;
    for (long long s = (first_s + step - 1) / step * step; s <= last_s; s += step) {
        const ClockPoint at{seconds(s)};
        const double since_origin = duration<double>(at - axis.origin).count();
        ClockTick tick;
        // Inverse of the axis mapping: with zero_s 3600 and 60 s per unit, a tick 3000 s after the
        // origin lies at -10.
        tick.value = (since_origin - axis.zero_s) / axis.seconds_per_unit;
        tick.text = time_of_day(civil(at).second_of_day, step < 60);
        // day_shown starts empty, so the first tick gets its date as well as the first tick of
        // each later day.
        if (crosses_midnight && clock_date(at) != day_shown) {
            day_shown = clock_date(at);
            tick.text = day_shown + " " + tick.text;
        }
        ticks.push_back(tick);
    }
    return ticks;
}
