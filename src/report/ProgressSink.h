#pragma once
#include <cstdint>

// Progress of a frame-by-frame operation: set_bar_max(total) once before the
// first frame, then update_bar(i, total) after each frame i = 0 .. total - 1.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void set_bar_max(int64_t new_max) = 0;
    virtual void update_bar(int64_t i, int64_t n) = 0;
};
