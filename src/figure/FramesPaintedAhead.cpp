/*
 * Workers claim frame numbers from next_to_paint_ under the mutex, paint without holding it and
 * put the images in ready_; take waits there for its frame and advances consumed_, which makes
 * room for more claims. Workers and caller wait on the same condition variable, hence notify_all.
 * A failure ends the claiming, but frames claimed already are still painted.
 */
#include "figure/FramesPaintedAhead.h"

#include <algorithm>
#include <utility>

int FramesPaintedAhead::default_threads()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0, which still gives 1 thread; 6 cores give 4.
    return std::clamp(cores - 2, 1, 8);
}

FramesPaintedAhead::FramesPaintedAhead(std::function<Painter()> make_painter, int64_t total_frames,
                                       int64_t window, int threads)
    : make_painter_(std::move(make_painter)), total_frames_(total_frames),
      window_(std::max<int64_t>(1, window))
{
    for (int t = 0; t < std::max(threads, 1); ++t) workers_.emplace_back([this] { work(); });
}

FramesPaintedAhead::~FramesPaintedAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void FramesPaintedAhead::work()
{
    Painter paint;
    for (;;) {
        int64_t frame = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] {
                // With consumed_ at 10 and a window of 4, frames up to 13 may be claimed.
                return stopping_ || failure_ || next_to_paint_ >= total_frames_ ||
                       next_to_paint_ < consumed_ + window_;
            });
            if (stopping_ || failure_ || next_to_paint_ >= total_frames_) return;
            frame = next_to_paint_++;
        }
        try {
            // Inside the try, so that a painter that cannot be made counts as a failure of the
            // claimed frame.
            if (!paint) paint = make_painter_();
            QImage image = paint(frame);
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.emplace(frame, std::move(image));
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Frames can fail out of order: if 7 fails and then 5, 5 takes its place, and take(4)
            // still succeeds.
            if (!failure_ || frame < failed_frame_) {
                failure_ = std::current_exception();
                failed_frame_ = frame;
            }
        }
        changed_.notify_all();
    }
}

QImage FramesPaintedAhead::take(int64_t frame)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (failure_ && frame >= failed_frame_) std::rethrow_exception(failure_);
    if (frame < consumed_) return QImage();
    // Frames the caller skipped are dropped, and the workers go on from this one.
    consumed_ = std::max(consumed_, frame);
    next_to_paint_ = std::max(next_to_paint_, frame);
    // A skipped frame still being painted may land in ready_ later; the next take drops it here.
    ready_.erase(ready_.begin(), ready_.lower_bound(frame));
    changed_.notify_all();
    // `frame` must be below total_frames_: no worker paints a later one, and the wait would not
    // end.
    changed_.wait(lock, [&] { return ready_.count(frame) || (failure_ && frame >= failed_frame_); });
    if (!ready_.count(frame)) std::rethrow_exception(failure_);
    auto it = ready_.find(frame);
    QImage image = std::move(it->second);
    ready_.erase(it);
    consumed_ = frame + 1;
    changed_.notify_all();
    return image;
}
