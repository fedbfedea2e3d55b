/*
 * Lends out images over recycled pixel buffers. take puts a free or new buffer into a Returned
 * record that goes with the QImage; when the last copy of the image is gone, Qt passes that record
 * to give_back, which keeps the buffer or lets it be freed. The mutex guards the free list, as
 * that last copy may go on another thread.
 */
#include "figure/FrameImagePool.h"

#include <cmath>
#include <new>
#include <utility>

namespace {
struct Returned {
    std::shared_ptr<FrameImagePool> pool;
    std::unique_ptr<uchar[]> buffer;
};
}  // namespace

std::shared_ptr<FrameImagePool> FrameImagePool::make(QSize pixels, double dpi, std::size_t keep)
{
    return std::shared_ptr<FrameImagePool>(new FrameImagePool(pixels, dpi, keep));
}

FrameImagePool::FrameImagePool(QSize pixels, double dpi, std::size_t keep)
    : pixels_(pixels), dots_per_meter_(static_cast<int>(std::lround(dpi / 0.0254))), keep_(keep)
{
}

QImage FrameImagePool::take()
{
    const qsizetype line = qsizetype{4} * pixels_.width();
    std::unique_ptr<uchar[]> buffer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!buffer)
        buffer = std::make_unique_for_overwrite<uchar[]>(static_cast<std::size_t>(line) * pixels_.height());
    uchar* bits = buffer.get();
    // The record's shared_ptr keeps the pool alive as long as the image; bits was read beforehand
    // because the move empties buffer.
    auto* returned = new Returned{shared_from_this(), std::move(buffer)};
    QImage image(bits, pixels_.width(), pixels_.height(), line, QImage::Format_RGB32,
                 &FrameImagePool::give_back, returned);
    image.setDotsPerMeterX(dots_per_meter_);
    image.setDotsPerMeterY(dots_per_meter_);
    return image;
}

void FrameImagePool::give_back(void* info)
{
    // Declared before the lock, so that the mutex is unlocked before the record goes: its pool
    // pointer may be the last one.
    std::unique_ptr<Returned> returned(static_cast<Returned*>(info));
    FrameImagePool& pool = *returned->pool;
    std::lock_guard<std::mutex> lock(pool.mutex_);
    if (pool.free_.size() < pool.keep_) pool.free_.push_back(std::move(returned->buffer));
}
