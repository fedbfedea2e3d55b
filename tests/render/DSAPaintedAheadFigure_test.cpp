// The animated DSA display's frames painted ahead on workers, each worker building
// its frames' data itself, against the figure painting its own data frame by frame
// as the run's updates leave it: the same pixels for every frame, whatever the number
// of workers, the distance between a worker's frames and the start.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAPaintedAheadFigure.h"
#include "render/DSAEpochUpdate.h"

namespace {

constexpr double kRate = 256;
const QSize kPixels(640, 360);
constexpr double kDpi = 40;

// One run's pieces as the renderer makes them: every panel, the SEF line, marks.
struct DisplayRun {
    std::vector<double> channel;
    EEGArray recording;
    std::unique_ptr<RecordedChannel> source;  // the channel as the renderer reads it
    EpochGrid grid = EpochGrid::make(kRate, 2.5, 40);
    EDFAnnotations annotations{{30.0, 5.0, "event"}, {75.0, std::nullopt, "later"}};
    std::unique_ptr<DSAAnimationFigure> figure;
    std::unique_ptr<DSAEpochUpdate> update;
    EpochSpectrum spectrum;
    int64_t next_epoch = 0;

    DisplayRun(double T_slow, double minutes)
    {
        channel.resize(static_cast<std::size_t>(minutes * 60 * kRate));
        uint32_t state = 12345;  // a different spectrum in every epoch
        for (double& v : channel) {
            state = state * 1664525u + 1013904223u;
            v = 0.02 * (static_cast<double>(state >> 8) / (1u << 24) - 0.5);
        }
        DSAAnimationSettings s;
        s.time_domain = s.frequency_domain = s.sef_panel = s.sef_overlay = true;
        s.T_slow = T_slow;
        s.num_frequency_points = static_cast<int>(grid.num_frequency_points);
        s.f_top = grid.f_top();
        s.num_image_frames = static_cast<int>(s.T_slow / s.T_fast);
        s.initial_spectrum_points = static_cast<int>(s.max_plot_frequency * s.T_fast);
        figure = std::make_unique<DSAAnimationFigure>(s);
        recording.sampleRate = kRate;
        recording.set_channels({channel});
        source = std::make_unique<RecordedChannel>(recording, 0);
        update = std::make_unique<DSAEpochUpdate>(*source, grid, SpectralEstimate{}, figure->settings(),
                                                  &annotations, kRate, 80,
                                                  [](int64_t epoch) { return epoch % 7 == 3; });
    }
    void step() { update->apply(next_epoch++, figure->data(), spectrum); }
};

}  // namespace

TEST(DSAPaintedAheadFigure, EveryFrameIsThePictureOfTheFiguresOwnData)
{
    struct Case {
        const char* name;
        double T_slow;    // s; 10: four columns, so eight workers' frames lie too far apart to follow
        int64_t skipped;  // epochs before the first frame
        int threads;
    };
    for (const Case& c : {Case{"one worker follows its frames", 10, 9, 1},
                          Case{"frames as far apart as the window", 10, 9, 4},
                          Case{"frames further apart than the window", 10, 9, 8},
                          Case{"start at 0, columns before epoch 0", 1200, 0, 3}}) {
        DisplayRun run(c.T_slow, 2);
        const DSAAnimationData initial = run.figure->data();
        const int64_t kept = DSAEpochStates::kept_epochs(initial);
        const int64_t first = std::max<int64_t>(0, c.skipped - kept);
        run.next_epoch = first;
        while (run.next_epoch < c.skipped) run.step();
        const int64_t total = 24;
        DSAPaintedAheadFigure ahead(
            *run.figure,
            [&] {
                auto states = std::make_shared<DSAEpochStates>(*run.update, initial, first, kept);
                return [states, &c](int64_t frame) -> const DSAAnimationData& {
                    return states->at(c.skipped + frame);
                };
            },
            [&] { return run.next_epoch - 1 - c.skipped; }, total, kPixels, kDpi, c.threads);
        for (int64_t frame = 0; frame < total; ++frame) {
            run.step();
            if (frame == 10) run.step();  // a frame step made twice: the figure shows the next frame
            const QImage painted_ahead = render_figure(ahead, kPixels, kDpi);
            const QImage own = render_figure(*run.figure, kPixels, kDpi);
            ASSERT_TRUE(painted_ahead == own) << c.name << ", frame " << frame;
        }
        // Another size: painted on the spot, the workers stopped first.
        EXPECT_TRUE(render_figure(ahead, QSize(320, 180), 20) ==
                    render_figure(*run.figure, QSize(320, 180), 20))
            << c.name;
    }
}

TEST(DSAPaintedAheadFigure, AFailedFrameThrowsFromItsOwnPaint)
{
    DisplayRun run(10, 1);
    const DSAAnimationData initial = run.figure->data();
    DSAPaintedAheadFigure ahead(
        *run.figure,
        [&] {
            auto states = std::make_shared<DSAEpochStates>(*run.update, initial, 0, 4);
            return [states](int64_t frame) -> const DSAAnimationData& {
                if (frame == 5) throw std::runtime_error("frame 5 failed");
                return states->at(frame);
            };
        },
        [&] { return run.next_epoch - 1; }, 12, kPixels, kDpi, 4);
    for (int64_t frame = 0; frame < 5; ++frame) {
        run.step();
        EXPECT_TRUE(render_figure(ahead, kPixels, kDpi) == render_figure(*run.figure, kPixels, kDpi))
            << frame;
    }
    run.step();
    try {
        render_figure(ahead, kPixels, kDpi);
        FAIL() << "frame 5 was painted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "frame 5 failed");
    }
}
