#include "plot3d/PaintedAheadFigure.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "figure/FigureImage.h"

namespace {

class ViewFigure : public Figure {
public:
    ViewFigure(const Axes3D& axes, View view) : axes_(axes), view_(view) {}
    void paint(QPainter& painter, const QSize& pixels, double dpi) override
    {
        axes_.paint(painter, pixels, dpi, view_);
    }

private:
    const Axes3D& axes_;
    View view_;
};

}  // namespace

int PaintedAheadFigure::default_threads()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, 8);
}

PaintedAheadFigure::PaintedAheadFigure(const Axes3D& axes, std::function<View(int64_t)> view_of_frame,
                                       int64_t total_frames, QSize pixels, double dpi, int threads)
    : axes_(axes), view_of_frame_(std::move(view_of_frame)), total_frames_(total_frames), pixels_(pixels),
      dpi_(dpi), window_(2 * std::max(threads, 1))
{
    for (int t = 0; t < std::max(threads, 1); ++t) workers_.emplace_back([this] { work(); });
}

PaintedAheadFigure::~PaintedAheadFigure()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void PaintedAheadFigure::work()
{
    for (;;) {
        int64_t frame = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] {
                return stopping_ || failure_ || next_to_paint_ >= total_frames_ ||
                       next_to_paint_ < consumed_ + window_;
            });
            if (stopping_ || failure_ || next_to_paint_ >= total_frames_) return;
            frame = next_to_paint_++;
        }
        try {
            ViewFigure figure(axes_, view_of_frame_(frame));
            QImage image = render_figure(figure, pixels_, dpi_);
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.emplace(frame, std::move(image));
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_ || frame < failed_frame_) {
                failure_ = std::current_exception();
                failed_frame_ = frame;
            }
        }
        changed_.notify_all();
    }
}

QImage PaintedAheadFigure::take(int64_t frame)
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
    changed_.wait(lock, [&] { return ready_.count(frame) || (failure_ && frame >= failed_frame_); });
    if (!ready_.count(frame)) std::rethrow_exception(failure_);
    auto it = ready_.find(frame);
    QImage image = std::move(it->second);
    ready_.erase(it);
    consumed_ = frame + 1;
    changed_.notify_all();
    return image;
}

void PaintedAheadFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    const int64_t frame = frame_;
    const bool painted_ahead = frame >= 0 && frame < total_frames_ && pixels == pixels_ && dpi == dpi_ &&
                               view_of_frame_(frame) == axes_.view();
    QImage image = painted_ahead ? take(frame) : QImage();
    if (image.isNull()) {
        axes_.paint(painter, pixels, dpi);
        return;
    }
    painter.drawImage(QPoint(0, 0), image);
}
