#pragma once
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

#include "figure/Figure.h"
#include "figure/FramesPaintedAhead.h"

class DSAAnimationFigure;
struct DSAAnimationData;

// The animated DSA display with its frames painted ahead on worker threads: each
// frame's data depends only on the recording and the frame's number, so every worker
// builds the data of the frames it takes itself (frame_states: one source a worker,
// asked for that worker's frames in increasing order) and paints them over the
// figure's laid-out background. paint() hands over, in order, the frame that the
// figure's own data shows (shown_frame); any other frame, size or dpi it paints from
// the figure itself, after stopping the workers when the figure must be laid out
// anew. A frame that fails on a worker throws from its own paint().
class DSAPaintedAheadFigure : public Figure {
public:
    using FrameData = std::function<const DSAAnimationData&(int64_t frame)>;

    // The workers start at the first paint() of `pixels` at `dpi`, where `figure` is
    // laid out for them on the caller's thread.
    DSAPaintedAheadFigure(DSAAnimationFigure& figure, std::function<FrameData()> frame_states,
                          std::function<int64_t()> shown_frame, int64_t total_frames, QSize pixels,
                          double dpi, int threads = FramesPaintedAhead::default_threads());
    ~DSAPaintedAheadFigure() override;

    void paint(QPainter& painter, const QSize& pixels, double dpi) override;
    QImage ready_image(const QSize& pixels, double dpi) override;

private:
    DSAAnimationFigure& figure_;
    std::function<FrameData()> frame_states_;
    std::function<int64_t()> shown_frame_;
    int64_t total_frames_;
    QSize pixels_;
    double dpi_;
    int threads_;
    bool stopped_ = false;  // for good: every frame is painted from the figure from here on
    std::unique_ptr<FramesPaintedAhead> frames_;
};
