#pragma once
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Frames 0 .. total_frames - 1 of an animation whose frames depend on their number
// alone, painted ahead on worker threads and handed over in order. At most `window`
// frames wait beyond the last one handed over, so memory stays flat however long the
// animation is. Each worker makes its own painter once (make_painter, on that
// worker) and asks it for its frames in increasing order.
class FramesPaintedAhead {
public:
    using Painter = std::function<QImage(int64_t frame)>;

    FramesPaintedAhead(std::function<Painter()> make_painter, int64_t total_frames, int64_t window,
                       int threads);
    ~FramesPaintedAhead();
    FramesPaintedAhead(const FramesPaintedAhead&) = delete;
    FramesPaintedAhead& operator=(const FramesPaintedAhead&) = delete;

    // Waits for `frame` and hands it over; frames before it that were not taken are
    // dropped. Null for a frame handed over already. A frame that failed on a worker
    // throws its exception here, from its own take; the frames before it still arrive.
    QImage take(int64_t frame);

    // The machine's cores less two (one for the caller, one for the encoder), 1 to 8.
    static int default_threads();

private:
    void work();

    std::function<Painter()> make_painter_;
    int64_t total_frames_;
    int64_t window_;  // how far ahead of consumed_ workers may paint

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int64_t, QImage> ready_;
    int64_t next_to_paint_ = 0;  // the next frame a worker takes
    int64_t consumed_ = 0;       // frames before this one are no longer wanted
    bool stopping_ = false;
    std::exception_ptr failure_;  // of the earliest frame that failed, failed_frame_
    int64_t failed_frame_ = 0;
    std::vector<std::thread> workers_;
};
