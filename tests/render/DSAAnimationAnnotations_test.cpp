// "Show Annotations" on the animation: the marks scroll with the DSA's columns and are
// drawn over the spectrogram panel; off, there are none.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "figure/FigureImage.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "render/DSADisplay.h"
#include "support/TestFiles.h"

namespace {
// Plays the animation without a window, showing the test each frame.
struct FramePlayer : AnimationPlayer {
    std::function<void(int64_t, DSAAnimationFigure&)> on_frame;
    void play(Animation& animation, double) override
    {
        auto& figure = dynamic_cast<DSAAnimationFigure&>(*animation.figure);
        for (int64_t i = 0; i < animation.total_frames; ++i) {
            animation.frame_step(i);
            on_frame(i, figure);
        }
    }
};

struct AnnotatedRun {
    RecordingBroadcaster status;
    DSADisplay renderer;
    FramePlayer player;
    AnnotatedRun()
    {
        auto rec = std::make_unique<EEGArray>();
        rec->sampleRate = 256;
        std::vector<double> channel(256 * 150);
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.01 * std::sin(0.9 * static_cast<double>(i));
        rec->set_channels(std::vector<std::vector<double>>(4, channel));
        rec->totalNumSamples = static_cast<int64_t>(rec->held_channel(0).size());
        rec->annotations = {{70.0, 5.0, "Stim"}};
        renderer.eegData = std::move(rec);
        renderer.broadcaster = &status;
        renderer.set_animation_player(&player);
        renderer.processingSettings.T_slow = 60;
        renderer.graphicsSettings.renderSettings.figure_size = {8, 4.5};
        renderer.graphicsSettings.renderSettings.dpi = 80;
    }
};
}  // namespace

TEST(DSAAnimationAnnotations, MarksScrollWithTheColumnsAndAreDrawn)
{
    AnnotatedRun run;
    run.renderer.do_show_annotations = true;
    std::vector<double> minutes;  // of the annotation, frame by frame, while it shows
    int drawn = 0;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        const auto& marks = figure.data().annotation_marks;
        // Frame k shows epochs up to 24 + k (a 1-minute start, 2.5 s epochs): the panel's
        // 0 is where that epoch ends.
        const double end_s = (24 + frame + 1) * 2.5;
        const bool inside = 70.0 <= end_s && 75.0 > end_s - 60;
        ASSERT_EQ(marks.size(), inside ? 1u : 0u) << frame;
        if (!inside) return;
        EXPECT_DOUBLE_EQ(marks[0].minutes, (70.0 - end_s) / 60) << frame;
        EXPECT_DOUBLE_EQ(marks[0].duration_minutes, 5.0 / 60);
        minutes.push_back(marks[0].minutes);
        if (frame % 8 != 0) return;
        // The line, white, where its onset falls in this frame.
        const QImage image = render_figure(figure, QSize(640, 360), 80);
        const QCPAxis* axis = figure.spectrogram_panel()->dsa_panel().time_axis();
        const QRectF area = figure.spectrogram_panel()->axis_rect()->rect();
        const int x =
            static_cast<int>(std::lround(const_cast<QCPAxis*>(axis)->coordToPixel(marks[0].minutes)));
        if (x <= area.left() + 2 || x >= area.right() - 2) return;
        EXPECT_GT(qRed(image.pixel(x, static_cast<int>(area.center().y()))), 200) << frame;
        ++drawn;
    };
    run.renderer.create_dsa_animation(1, nullptr);
    ASSERT_GT(minutes.size(), 10u);
    for (size_t i = 1; i < minutes.size(); ++i) EXPECT_NEAR(minutes[i] - minutes[i - 1], -2.5 / 60, 1e-12);
    EXPECT_GT(drawn, 0);
}

TEST(DSAAnimationAnnotations, OffByDefault)
{
    AnnotatedRun run;
    EXPECT_FALSE(run.renderer.do_show_annotations);
    int64_t frames = 0;
    run.player.on_frame = [&](int64_t, DSAAnimationFigure& figure) {
        EXPECT_TRUE(figure.data().annotation_marks.empty());
        ++frames;
    };
    run.renderer.create_dsa_animation(1, nullptr);
    EXPECT_GT(frames, 0);
}
