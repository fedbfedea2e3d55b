#pragma once
#include <chrono>
#include <cstdint>

// When each frame of a live animation is due: frame k at k x the interval after the
// step of frame 0 began. Every delay is counted from that one moment, so a frame shown late
// (a slow draw, a busy machine) does not push the later frames back.
class LiveAnimationClock {
public:
    using Duration = std::chrono::nanoseconds;

    // A negative or non-number interval counts as 0: every frame is due at once.
    explicit LiveAnimationClock(double frame_interval_s);

    Duration frame_interval() const { return interval_; }
    // The moment frame `frame` is due, counted from frame 0.
    Duration due(int64_t frame) const;
    // Whole milliseconds from `elapsed` (since frame 0) until frame `frame` is due,
    // rounded up so that a timer never fires early; 0 when it is due already.
    int64_t delay_ms(int64_t frame, Duration elapsed) const;

private:
    Duration interval_;
};
