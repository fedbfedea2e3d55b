/*
 * Paints animation frames on worker threads and hands them to the caller by frame number. The
 * first paint() at the expected size and dpi lays the figure out and starts the workers. Each
 * worker claims the next number, paints without holding the lock and puts the image in ready_,
 * where take() waits for it. One mutex guards the counters, images and failure, and one condition
 * variable wakes both sides. After stop(), paint() draws from the figure directly.
 */
#include "plot/DSAFramesPaintedAhead.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "plot/DSAAnimationFigure.h"

namespace {

// Frames waiting at once stay within this many bytes (and within two a worker).
constexpr int64_t kWaitingBytes = int64_t{256} << 20;

}  // namespace

int DSAFramesPaintedAhead::default_threads()
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then turns -2 into
    // 1.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, 8);
}

DSAFramesPaintedAhead::DSAFramesPaintedAhead(DSAAnimationFigure& figure,
                                             std::function<FrameData()> frame_states,
                                             std::function<int64_t()> shown_frame, int64_t total_frames,
                                             QSize pixels, double dpi, int threads)
    : figure_(figure), frame_states_(std::move(frame_states)), shown_frame_(std::move(shown_frame)),
      total_frames_(total_frames), pixels_(pixels), dpi_(dpi), threads_(std::max(threads, 1))
{
    // Four bytes a pixel: 3840 x 2160 takes 33,177,600 bytes, so 8 frames fit in the budget, and
    // with 8 threads the window is 8 rather than 16.
    const int64_t frame_bytes = std::max<int64_t>(1, int64_t{4} * pixels.width() * pixels.height());
    window_ = std::clamp<int64_t>(kWaitingBytes / frame_bytes, 1, 2 * threads_);
}

DSAFramesPaintedAhead::~DSAFramesPaintedAhead() { stop(); }

void DSAFramesPaintedAhead::start()
{
    started_ = true;
    // Must come before the threads are created, because they read the layout without a lock.
    figure_.layout(pixels_, dpi_);
    // Threads beyond the window could never all have a frame to paint.
    const int threads = static_cast<int>(std::min<int64_t>(threads_, window_));
    for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
}

void DSAFramesPaintedAhead::stop()
{
    {
        // Set under the mutex, so a worker between testing its condition and going to sleep can't
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    stopped_ = true;
}

void DSAFramesPaintedAhead::work()
{
    FrameData data_of;
    for (;;) {
        int64_t frame = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] {
                return stopping_ || failure_ || next_to_paint_ >= total_frames_ ||
                       next_to_paint_ < consumed_ + window_;
            });
            if (stopping_ || failure_ || next_to_paint_ >= total_frames_) return;
            // Claiming under the lock gives each number to one worker, and each worker its numbers
            // in increasing order.
            frame = next_to_paint_++;
        }
        try {
            // Created on the worker's own thread; if this throws, it counts as a failure of the
            // claimed frame.
            if (!data_of) data_of = frame_states_();
            QImage image(pixels_, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The inner scope ends the painter before the image is moved away.
                QPainter painter(&image);
                figure_.paint_frame(painter, data_of(frame));
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.emplace(frame, std::move(image));
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Several workers can fail at about the same time; the lowest frame number wins, so
            // earlier frames are still delivered.
            if (!failure_ || frame < failed_frame_) {
                failure_ = std::current_exception();
                failed_frame_ = frame;
            }
        }
        changed_.notify_all();
    }
}

QImage DSAFramesPaintedAhead::take(int64_t frame)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed frame fails its own paint; the frames before it were claimed earlier
    // and still arrive.
    if (failure_ && frame >= failed_frame_) std::rethrow_exception(failure_);
    if (frame < consumed_) return QImage();  // handed over already: the caller paints it again
    // Frames the caller skipped are dropped, and the workers go on from this one.
    consumed_ = std::max(consumed_, frame);
    next_to_paint_ = std::max(next_to_paint_, frame);
    ready_.erase(ready_.begin(), ready_.lower_bound(frame));
    changed_.notify_all();
    // If frame 7 failed, a wait for frame 5 goes on until its worker delivers it, while a wait for
    // 7 ends and rethrows.
    changed_.wait(lock, [&] { return ready_.count(frame) || (failure_ && frame >= failed_frame_); });
    if (!ready_.count(frame)) std::rethrow_exception(failure_);
    auto it = ready_.find(frame);
    QImage image = std::move(it->second);
    ready_.erase(it);
    // Moves the window on by one, which lets a waiting worker claim another frame.
    consumed_ = frame + 1;
    changed_.notify_all();
    return image;
}

void DSAFramesPaintedAhead::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    const int64_t frame = shown_frame_();
    const bool ahead = !stopped_ && frame >= 0 && frame < total_frames_ && pixels == pixels_ && dpi == dpi_;
    if (ahead && !started_) start();
    QImage image = ahead ? take(frame) : QImage();
    if (image.isNull()) {
        // A new size lays the figure out anew: no worker may read it meanwhile.
        if (started_ && !stopped_ && !figure_.laid_out_for(pixels, dpi)) stop();
        figure_.paint(painter, pixels, dpi);
        return;
    }
    painter.drawImage(QPoint(0, 0), image);
}
