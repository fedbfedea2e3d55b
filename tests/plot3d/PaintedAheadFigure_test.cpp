#include <gtest/gtest.h>

#include <QImage>

#include <stdexcept>
#include <vector>

#include "figure/FigureImage.h"
#include "plot3d/PaintedAheadFigure.h"
#include "plot3d/SpectrogramFigure.h"

namespace {

// A small bumpy terrain in 3D axes.
Axes3D make_axes()
{
    Terrain t;
    t.rows = 6;
    t.cols = 9;
    for (int j = 0; j < t.cols; ++j) t.time.push_back(j);
    for (int i = 0; i < t.rows; ++i) t.frequency.push_back(i);
    for (int i = 0; i < t.rows; ++i)
        for (int j = 0; j < t.cols; ++j) t.heights.push_back((i * 7 + j * 3) % 11);
    const AxesLimits limits = terrain_limits(t);
    return Axes3D(SurfaceMesh3D::build(t, limits, {0, 10}, SurfaceKind::triangles), limits, Axes3DStyle{});
}

const CameraScript kScript = {{"rotate", 0, 6, View{45, 30}, View{80, -60}}, {"pause", 7, 9, {}, {}}};
const QSize kPixels(240, 135);
constexpr double kDpi = 15;

}  // namespace

// Frames painted ahead on worker threads are, frame by frame and in order, the
// pictures of the axes at the view the frame step sets; on one worker the paused
// frames are its last picture handed over again, on three they may be either.
TEST(PaintedAheadFigure, HandsOverTheFramesOfTheCurrentViewInOrder)
{
    for (int threads : {1, 3}) {
        Axes3D axes = make_axes();
        PaintedAheadFigure ahead(
            axes, [](int64_t i) { return view_at_frame(kScript, i); }, 10, kPixels, kDpi, threads);
        Axes3D reference = make_axes();
        SpectrogramFigure direct(reference);
        for (int64_t i = 0; i < 10; ++i) {
            axes.set_view(view_at_frame(kScript, i));
            reference.set_view(view_at_frame(kScript, i));
            ahead.set_frame(i);
            ASSERT_EQ(render_figure(ahead, kPixels, kDpi), render_figure(direct, kPixels, kDpi))
                << "frame " << i << ", " << threads << " threads";
        }
    }
}

// A view other than the one painted ahead, or a second paint of a frame, is drawn on
// the spot from the axes' own view.
TEST(PaintedAheadFigure, DrawsTheAxesItselfWhenTheViewIsNotTheOnePaintedAhead)
{
    Axes3D axes = make_axes();
    PaintedAheadFigure ahead(
        axes, [](int64_t i) { return view_at_frame(kScript, i); }, 10, kPixels, kDpi, 2);
    Axes3D reference = make_axes();
    SpectrogramFigure direct(reference);
    axes.set_view({10, 10});
    reference.set_view({10, 10});
    ahead.set_frame(0);
    EXPECT_EQ(render_figure(ahead, kPixels, kDpi), render_figure(direct, kPixels, kDpi));
    axes.set_view(view_at_frame(kScript, 1));
    reference.set_view(view_at_frame(kScript, 1));
    ahead.set_frame(1);
    EXPECT_EQ(render_figure(ahead, kPixels, kDpi), render_figure(direct, kPixels, kDpi));
    EXPECT_EQ(render_figure(ahead, kPixels, kDpi), render_figure(direct, kPixels, kDpi));
}

// The frames before a failed one arrive; the failed one throws from its paint.
TEST(PaintedAheadFigure, AFailedFrameThrowsFromItsOwnPaint)
{
    Axes3D axes = make_axes();
    const auto view_of = [](int64_t i) {
        if (i == 2) throw std::runtime_error("frame 2 failed");
        return View{30, 30};
    };
    PaintedAheadFigure ahead(axes, view_of, 5, kPixels, kDpi, 2);
    axes.set_view({30, 30});
    ahead.set_frame(0);
    EXPECT_NO_THROW(render_figure(ahead, kPixels, kDpi));
    ahead.set_frame(1);
    EXPECT_NO_THROW(render_figure(ahead, kPixels, kDpi));
    ahead.set_frame(2);
    EXPECT_THROW(render_figure(ahead, kPixels, kDpi), std::runtime_error);
}
