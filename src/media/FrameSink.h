#pragma once

#include <functional>
#include <utility>

class QImage;

// Receiver of an animation's frames, in order: begin(width, height, fps) once, then
// add_frame() per picture, then finish(), which completes the file. A sink destroyed
// without finish() aborts: any encoder it started is stopped and its temporary files
// are removed, so an earlier file of the destination's name is kept as it was.
// Every operation throws std::runtime_error with the reason when it fails, and
// OperationCancelled when the check given to stop_when() says yes (between frames and
// while waiting for the encoder).
class FrameSink {
public:
    virtual ~FrameSink() = default;
    void stop_when(std::function<bool()> asked) { stop_requested_ = std::move(asked); }
    virtual void begin(int width, int height, int fps) = 0;
    // Each frame measures exactly width x height pixels; any QImage format is accepted.
    virtual void add_frame(const QImage& frame) = 0;
    virtual void finish() = 0;

protected:
    bool stop_requested() const { return stop_requested_ && stop_requested_(); }
    std::function<bool()> stop_requested_;
};
