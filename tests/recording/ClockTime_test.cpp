#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "recording/ClockTime.h"

namespace {

using namespace std::chrono;

ClockPoint at(int y, unsigned mo, unsigned d, int h, int mi, double s)
{
    return clock_after(sys_days{year{y} / month{mo} / day{d}}, h * 3600.0 + mi * 60.0 + s);
}

std::vector<std::string> texts(const std::vector<ClockTick>& ticks)
{
    std::vector<std::string> out;
    for (const auto& t : ticks) out.push_back(t.text);
    return out;
}

}  // namespace

TEST(ClockTime, IsoDateTimeIsTheWallClockToTheMillisecond)
{
    EXPECT_EQ(iso_date_time(at(2026, 12, 19, 10, 15, 2.5)), "2026-12-19T10:15:02.500");
    EXPECT_EQ(iso_date_time(at(1999, 1, 2, 0, 0, 0)), "1999-01-02T00:00:00.000");
    EXPECT_EQ(clock_date(at(2026, 12, 31, 23, 59, 59.999)), "2026-12-31");
}

TEST(ClockTime, TicksFallOnWholeStepsOfTheTimeOfDay)
{
    // A 20-minute DSA window ending at 10:27:30: minutes -20 .. 0 are 10:07:30 .. 10:27:30.
    const ClockPoint start = at(2026, 12, 19, 9, 0, 0);
    const ClockAxis minutes{start, 87.5 * 60, 60};
    const auto ticks = clock_ticks(minutes, -20, 0);
    EXPECT_EQ(texts(ticks), (std::vector<std::string>{"10:10", "10:15", "10:20", "10:25"}));
    EXPECT_DOUBLE_EQ(ticks.front().value, -17.5);  // 10:10 lies 17.5 minutes before the end

    // A short span in seconds gets seconds.
    const ClockAxis seconds_axis{start, 0, 1};
    EXPECT_EQ(texts(clock_ticks(seconds_axis, 0, 40)),
              (std::vector<std::string>{"09:00:00", "09:00:10", "09:00:20", "09:00:30", "09:00:40"}));

    // Across midnight the first tick and the first of the new day carry the date.
    const ClockAxis late{at(2026, 12, 19, 23, 0, 0), 70 * 60, 60};  // the window ends at 00:10
    EXPECT_EQ(texts(clock_ticks(late, -20, 0)),
              (std::vector<std::string>{"2026-12-19 23:50", "23:55", "2026-12-20 00:00", "00:05", "00:10"}));

    EXPECT_TRUE(clock_ticks(minutes, 0, 0).empty());
}
