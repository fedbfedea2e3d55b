#include "plot/DSAPaintedAheadFigure.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "figure/FrameImagePool.h"
#include "plot/DSAAnimationFigure.h"

namespace {

// Frames waiting at once stay within this many bytes (and within two a worker).
constexpr int64_t kWaitingBytes = int64_t{256} << 20;

}  // namespace

DSAPaintedAheadFigure::DSAPaintedAheadFigure(DSAAnimationFigure& figure,
                                             std::function<FrameData()> frame_states,
                                             std::function<int64_t()> shown_frame, int64_t total_frames,
                                             QSize pixels, double dpi, int threads)
    : figure_(figure), frame_states_(std::move(frame_states)), shown_frame_(std::move(shown_frame)),
      total_frames_(total_frames), pixels_(pixels), dpi_(dpi), threads_(std::max(threads, 1))
{
}

DSAPaintedAheadFigure::~DSAPaintedAheadFigure() = default;

QImage DSAPaintedAheadFigure::ready_image(const QSize& pixels, double dpi)
{
    const int64_t frame = shown_frame_();
    if (stopped_ || frame < 0 || frame >= total_frames_ || pixels != pixels_ || dpi != dpi_) return QImage();
    if (!frames_) {
        figure_.layout(pixels_, dpi_);
        const int64_t frame_bytes = std::max<int64_t>(1, int64_t{4} * pixels_.width() * pixels_.height());
        const int64_t window = std::clamp<int64_t>(kWaitingBytes / frame_bytes, 1, 2 * threads_);
        const int threads = static_cast<int>(std::min<int64_t>(threads_, window));
        // The frames waiting, those being painted and a few the writer still holds: a
        // buffer is made only when none waits, so the pool never holds more than were
        // alive at once.
        constexpr int64_t kHeldByTheWriter = 8;
        auto images = FrameImagePool::make(pixels_, dpi_,
                                           static_cast<std::size_t>(window + threads + kHeldByTheWriter));
        frames_ = std::make_unique<FramesPaintedAhead>(
            [this, images]() -> FramesPaintedAhead::Painter {
                return [this, images, data_of = frame_states_()](int64_t f) {
                    // No white fill: the frame begins with the figure's opaque background.
                    QImage image = images->take();
                    QPainter painter(&image);
                    figure_.paint_frame(painter, data_of(f));
                    return image;
                };
            },
            total_frames_, window, threads);
    }
    return frames_->take(frame);  // null: handed over already
}

void DSAPaintedAheadFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    const QImage image = ready_image(pixels, dpi);
    if (!image.isNull()) {
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    // A new size lays the figure out anew: no worker may read it meanwhile.
    if (frames_ && !figure_.laid_out_for(pixels, dpi)) {
        frames_.reset();
        stopped_ = true;
    }
    figure_.paint(painter, pixels, dpi);
}
