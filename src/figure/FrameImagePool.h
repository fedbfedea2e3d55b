#pragma once
#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// RGB32 frame images of one size whose pixel buffers are used again once the last copy
// of an image is gone, wherever that is: a fresh 8 MB image a frame costs the kernel
// the zeroing of its pages, on the cores the encoder needs. Up to `keep` buffers wait
// for reuse; the pool lives as long as its last image. Thread-safe.
class FrameImagePool : public std::enable_shared_from_this<FrameImagePool> {
public:
    static std::shared_ptr<FrameImagePool> make(QSize pixels, double dpi, std::size_t keep);

    // An image of the pool's size tagged with its dpi; its pixels are undefined.
    QImage take();

private:
    FrameImagePool(QSize pixels, double dpi, std::size_t keep);
    static void give_back(void* returned);

    QSize pixels_;
    int dots_per_meter_;
    std::size_t keep_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<uchar[]>> free_;
};
