#pragma once
#include <QImage>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "plot/Figure.h"

class DSAAnimationFigure;
struct DSAAnimationData;

// The animated DSA display with its frames painted ahead on worker threads: each
// frame's data depends only on the recording and the frame's number, so every worker
// builds the data of the frames it takes itself (frame_states: one source a worker,
// asked for that worker's frames in increasing order) and paints them over the
// figure's laid-out background. paint() hands over, in order, the frame that the
// figure's own data shows (shown_frame); for any other frame, size or dpi it stops
// the workers and paints the figure itself. At most a bounded number of frames wait,
// so memory stays flat; a frame that fails on a worker throws from its own paint().
class DSAFramesPaintedAhead : public Figure {
public:
    using FrameData = std::function<const DSAAnimationData&(int64_t frame)>;

    // The workers start at the first paint() of `pixels` at `dpi`; `figure` is laid out
    // for them there, on the caller's thread, and must not be laid out again while
    // they run.
    DSAFramesPaintedAhead(DSAAnimationFigure& figure, std::function<FrameData()> frame_states,
                          std::function<int64_t()> shown_frame, int64_t total_frames, QSize pixels,
                          double dpi, int threads = default_threads());
    ~DSAFramesPaintedAhead() override;
    DSAFramesPaintedAhead(const DSAFramesPaintedAhead&) = delete;
    DSAFramesPaintedAhead& operator=(const DSAFramesPaintedAhead&) = delete;

    void paint(QPainter& painter, const QSize& pixels, double dpi) override;

    // The machine's cores less two (one for the caller, one for the encoder), 1 to 8.
    static int default_threads();

private:
    void start();
    void stop();
    void work();
    QImage take(int64_t frame);

    DSAAnimationFigure& figure_;
    std::function<FrameData()> frame_states_;
    std::function<int64_t()> shown_frame_;
    int64_t total_frames_;
    QSize pixels_;
    double dpi_;
    int threads_;
    bool started_ = false;
    bool stopped_ = false;  // for good: the caller paints every frame from here on

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int64_t, QImage> ready_;
    int64_t next_to_paint_ = 0;  // the next frame a worker takes
    int64_t consumed_ = 0;       // frames before this one are no longer wanted
    int64_t window_;             // how far ahead of consumed_ workers may paint
    bool stopping_ = false;
    std::exception_ptr failure_;  // of the earliest frame that failed, failed_frame_
    int64_t failed_frame_ = 0;
    std::vector<std::thread> workers_;
};
