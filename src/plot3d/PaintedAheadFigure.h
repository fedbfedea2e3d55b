#pragma once
#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

#include "figure/Figure.h"
#include "figure/FramesPaintedAhead.h"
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
    QImage ready_image(const QSize& pixels, double dpi) override;

    static int default_threads() { return FramesPaintedAhead::default_threads(); }

private:
    const Axes3D& axes_;
    std::function<View(int64_t)> view_of_frame_;
    int64_t total_frames_;
    QSize pixels_;
    double dpi_;
    int64_t frame_ = 0;
    FramesPaintedAhead frames_;
};
