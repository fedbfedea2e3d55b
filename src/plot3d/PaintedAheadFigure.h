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

#include "figure/Figure.h"
#include "plot3d/Axes3D.h"

// The figure of a camera animation whose frames depend on their number alone: worker
// threads paint frames ahead from view_of_frame (a bounded number of them, so memory
// stays flat), and paint() hands over the one for the current frame, in order. When
// the axes' view, the size or the dpi is not what the frame was painted for, paint()
// draws the axes itself, so the picture is always that of the axes' current view.
// A frame that fails on a worker throws from its own paint().
class PaintedAheadFigure : public Figure {
public:
    PaintedAheadFigure(const Axes3D& axes, std::function<View(int64_t)> view_of_frame, int64_t total_frames,
                       QSize pixels, double dpi, int threads = default_threads());
    ~PaintedAheadFigure() override;
    PaintedAheadFigure(const PaintedAheadFigure&) = delete;
    PaintedAheadFigure& operator=(const PaintedAheadFigure&) = delete;

    // The frame the next paint() shows.
    void set_frame(int64_t frame) { frame_ = frame; }
    void paint(QPainter& painter, const QSize& pixels, double dpi) override;

    // Worker threads: the machine's cores less two (one for the caller, one for the
    // encoder), 1 to 8.
    static int default_threads();

private:
    void work();
    QImage take(int64_t frame);

    const Axes3D& axes_;
    std::function<View(int64_t)> view_of_frame_;
    int64_t total_frames_;
    QSize pixels_;
    double dpi_;
    int64_t frame_ = 0;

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
