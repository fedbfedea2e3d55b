#pragma once
#include <cstdint>
#include <stdexcept>

// Progress of a frame-by-frame operation: set_bar_max(total) once before the
// first frame, then update_bar(i, total) after each frame i = 0 .. total - 1.
// Long work asks cancel_requested() between frames or steps and, when it says
// yes, stops by throwing OperationCancelled after removing what it had begun.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void set_bar_max(int64_t new_max) = 0;
    virtual void update_bar(int64_t i, int64_t n) = 0;
    virtual bool cancel_requested() const { return false; }
};

// A stop the user asked for: reported as a stop (orange), never as a failure or a success.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Cancelled") {}
};

inline void throw_if_cancelled(const ProgressSink* sink)
{
    if (sink != nullptr && sink->cancel_requested()) throw OperationCancelled();
}
