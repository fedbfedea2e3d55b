#include "live/LiveAnimationClock.h"

#include <algorithm>
#include <cmath>

namespace {
// Far beyond any recording; keeps due() clear of overflow for absurd intervals.
constexpr double kLongestInterval_s = 1e6;
}  // namespace

LiveAnimationClock::LiveAnimationClock(double frame_interval_s) : interval_(0)
{
    if (!(frame_interval_s > 0)) return;
    const double seconds = std::min(frame_interval_s, kLongestInterval_s);
    interval_ = Duration(static_cast<Duration::rep>(std::llround(seconds * 1e9)));
}

LiveAnimationClock::Duration LiveAnimationClock::due(int64_t frame) const
{
    if (frame <= 0 || interval_ == Duration::zero()) return Duration::zero();
    // Saturates: a due time past the clock's range is as good as never.
    if (frame > Duration::max() / interval_) return Duration::max();
    return interval_ * frame;
}

int64_t LiveAnimationClock::delay_ms(int64_t frame, Duration elapsed) const
{
    const Duration wait = due(frame) - elapsed;
    if (wait <= Duration::zero()) return 0;
    return std::chrono::ceil<std::chrono::milliseconds>(wait).count();
}
