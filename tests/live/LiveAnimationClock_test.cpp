#include "live/LiveAnimationClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using Duration = LiveAnimationClock::Duration;

TEST(LiveAnimationClock, EachFrameIsDueAWholeNumberOfIntervalsAfterFrameZero)
{
    const LiveAnimationClock clock(2.5);
    EXPECT_EQ(clock.due(0), 0ns);
    EXPECT_EQ(clock.due(1), 2500ms);
    EXPECT_EQ(clock.due(958), 958 * 2500ms);
}

TEST(LiveAnimationClock, TheDelayIsCountedFromFrameZeroSoLatenessDoesNotAccumulate)
{
    const LiveAnimationClock clock(0.1);
    struct Case {
        int64_t frame;
        Duration elapsed;
        int64_t delay_ms;
    };
    const Case cases[] = {
        {1, 0ms, 100},      // on time
        {2, 130ms, 70},     // frame 1 was 30 ms late: frame 2 keeps its place
        {5, 437ms, 63},     // drift of several frames is taken back at once
        {3, 300ms, 0},      // due now
        {3, 450ms, 0},      // overdue: at once, never negative
        {2, 199'100us, 1},  // a part of a millisecond rounds up: never early
        {10, 0ms, 1000},    // far ahead
    };
    for (const Case& c : cases)
        EXPECT_EQ(clock.delay_ms(c.frame, c.elapsed), c.delay_ms)
            << "frame " << c.frame << " at " << std::chrono::duration<double, std::milli>(c.elapsed).count()
            << " ms";
}

TEST(LiveAnimationClock, AnIntervalThatIsNoPositiveNumberMakesEveryFrameDueAtOnce)
{
    for (const double interval : {0.0, -1.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        const LiveAnimationClock clock(interval);
        EXPECT_EQ(clock.frame_interval(), 0ns) << interval;
        EXPECT_EQ(clock.delay_ms(100, 0ms), 0) << interval;
    }
}

TEST(LiveAnimationClock, AHugeIntervalSaturatesInsteadOfOverflowing)
{
    const LiveAnimationClock clock(std::numeric_limits<double>::infinity());
    EXPECT_GT(clock.frame_interval(), 0ns);
    EXPECT_EQ(clock.due(std::numeric_limits<int64_t>::max()), Duration::max());
    EXPECT_GT(clock.delay_ms(1'000'000'000, 0ms), 0);
}
