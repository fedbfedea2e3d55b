// The animated DSA display's frames painted ahead on workers, each worker building
// its frames' data itself, against the figure painting its own data frame by frame
// as the run's updates leave it: the same pixels for every frame, whatever the display
// (one channel, bilateral, mirrored, asymmetry; artefact strips and masks), the number
// of workers, the distance between a worker's frames and the start.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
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

// Which display a run shows, with or without artefact flags and masks.
struct Display {
    int sides = 1;  // 2: left and right DSA panels
    bool mirrored = false;
    bool asymmetry = false;  // two sides in one panel of their difference
    bool artefacts = false;
    bool mask = false;
};
const Display kSingle;

// One run's pieces as the renderer makes them: every panel, the SEF lines, marks. The
// four channels differ in every epoch; L1 exceeds the amplitude limit in every fifth
// epoch and R2 is flat in every sixth, so flags and masks come and go.
struct DisplayRun {
    EEGArray recording;                                     // L1, L2, R1, R2
    std::vector<std::unique_ptr<RecordedChannel>> sources;  // the channels as the renderer reads them
    EpochGrid grid = EpochGrid::make(kRate, 2.5, 40);
    EDFAnnotations annotations{{30.0, 5.0, "event"}, {75.0, std::nullopt, "later"}};
    std::unique_ptr<DSAAnimationFigure> figure;
    std::unique_ptr<DSAEpochUpdate> update;
    DSAEpochBuffers buffers;
    int64_t next_epoch = 0;

    DisplayRun(double T_slow, double minutes, const Display& display = kSingle)
    {
        const auto n = static_cast<std::size_t>(grid.num_samples);
        std::vector<std::vector<double>> channels;
        for (uint32_t c = 0; c < 4; ++c) {
            std::vector<double>& x = channels.emplace_back(static_cast<std::size_t>(minutes * 60 * kRate));
            uint32_t state = 12345 + 7919 * c;
            for (double& v : x) {
                state = state * 1664525u + 1013904223u;
                v = 0.02 * (static_cast<double>(state >> 8) / (1u << 24) - 0.5);
            }
            for (std::size_t e = 0; (e + 1) * n <= x.size(); ++e) {
                if (c == 0 && e % 5 == 2) x[e * n + 100] = 0.3;
                if (c == 3 && e % 6 == 4) std::fill_n(x.begin() + static_cast<std::ptrdiff_t>(e * n), n, 0.0);
            }
        }
        recording.sampleRate = kRate;
        recording.set_channels(std::move(channels));
        for (std::size_t c = 0; c < 4; ++c)
            sources.push_back(std::make_unique<RecordedChannel>(recording, c));
        DSAAnimationSettings s;
        s.time_domain = s.frequency_domain = s.sef_panel = s.sef_overlay = true;
        s.T_slow = T_slow;
        s.num_frequency_points = static_cast<int>(grid.num_frequency_points);
        s.f_top = grid.f_top();
        s.num_image_frames = static_cast<int>(s.T_slow / s.T_fast);
        s.initial_spectrum_points = static_cast<int>(s.max_plot_frequency * s.T_fast);
        s.dsa_sides = display.sides;
        s.mirrored = display.mirrored;
        s.asymmetry = display.asymmetry;
        s.artefact_strips = display.artefacts;
        figure = std::make_unique<DSAAnimationFigure>(s);
        const auto gap = [](int64_t epoch) { return epoch % 7 == 3; };
        if (display.sides == 1 && !display.asymmetry && !display.artefacts) {
            update = std::make_unique<DSAEpochUpdate>(*sources[0], grid, SpectralEstimate{},
                                                      figure->settings(), &annotations, kRate, 80, gap);
            return;
        }
        // The single channel's one side, or the mean of the left pair and R2 alone.
        std::vector<DSAEpochSide> sides{{{sources[0].get()}, {ClipLevels{}}}};
        if (display.sides == 2 || display.asymmetry) {
            sides[0] = {{sources[0].get(), sources[1].get()}, {ClipLevels{}, ClipLevels{}}};
            sides.push_back({{sources[3].get()}, {ClipLevels{}}});
        }
        DSAEpochArtefacts artefacts;
        artefacts.detect = display.artefacts;
        artefacts.mask = display.mask;
        update =
            std::make_unique<DSAEpochUpdate>(*sources[1], std::move(sides), grid, SpectralEstimate{},
                                             figure->settings(), &annotations, kRate, 80, gap, artefacts);
    }
    void step() { update->apply(next_epoch++, figure->data(), buffers); }
    // Whether the figure's data shows a flag in a strip and a masked column.
    bool shows_flag() const
    {
        const DSAAnimationData& d = figure->data();
        const auto any = [](const std::vector<uint8_t>& v) {
            return std::any_of(v.begin(), v.end(), [](uint8_t f) { return f != 0; });
        };
        return any(d.artefacts) || any(d.artefacts_right);
    }
    bool shows_mask() const
    {
        const auto& v = figure->data().spectrogram.values;
        return std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    }
};

}  // namespace

TEST(DSAPaintedAheadFigure, EveryFrameIsThePictureOfTheFiguresOwnData)
{
    struct Case {
        const char* name;
        double T_slow;    // s; 10: four columns, so eight workers' frames lie too far apart to follow
        int64_t skipped;  // epochs before the first frame
        int threads;
        Display display;
    };
    const Display masked{1, false, false, true, true};
    const Display bilateral_masked{2, false, false, true, true};
    const Display bilateral_flagged{2, false, false, true, false};
    const Display mirrored_flagged{2, true, false, true, false};
    const Display asymmetry{1, false, true, false, false};
    const Display asymmetry_masked{1, false, true, true, true};
    for (const Case& c :
         {Case{"one worker follows its frames", 10, 9, 1, kSingle},
          Case{"frames as far apart as the window", 10, 9, 4, kSingle},
          Case{"frames further apart than the window", 10, 9, 8, kSingle},
          Case{"start at 0, columns before epoch 0", 1200, 0, 3, kSingle},
          Case{"single channel, artefacts masked", 10, 9, 3, masked},
          Case{"bilateral, means of a pair, artefacts masked", 10, 9, 4, bilateral_masked},
          Case{"bilateral, frames further apart than the window", 10, 9, 8, bilateral_flagged},
          Case{"mirrored, artefact strips", 10, 9, 2, mirrored_flagged},
          Case{"asymmetry", 10, 9, 8, asymmetry},
          Case{"asymmetry masked, start at 0", 1200, 0, 3, asymmetry_masked}}) {
        DisplayRun run(c.T_slow, 2, c.display);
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
        bool flagged = false, masked_column = false;
        for (int64_t frame = 0; frame < total; ++frame) {
            run.step();
            if (frame == 10) run.step();  // a frame step made twice: the figure shows the next frame
            const QImage painted_ahead = render_figure(ahead, kPixels, kDpi);
            const QImage own = render_figure(*run.figure, kPixels, kDpi);
            ASSERT_TRUE(painted_ahead == own) << c.name << ", frame " << frame;
            flagged = flagged || run.shows_flag();
            masked_column = masked_column || run.shows_mask();
        }
        EXPECT_EQ(flagged, c.display.artefacts) << c.name;
        EXPECT_EQ(masked_column, c.display.mask) << c.name;
        // Another size: painted on the spot, the workers stopped first.
        EXPECT_TRUE(render_figure(ahead, QSize(320, 180), 20) ==
                    render_figure(*run.figure, QSize(320, 180), 20))
            << c.name;
    }
}

TEST(DSAPaintedAheadFigure, AFailedFrameThrowsFromItsOwnPaint)
{
    for (const Display& display : {kSingle, Display{2, true, false, true, true}}) {
        DisplayRun run(10, 1, display);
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
                << display.sides << " sides, frame " << frame;
        }
        run.step();
        try {
            render_figure(ahead, kPixels, kDpi);
            ADD_FAILURE() << "frame 5 was painted, " << display.sides << " sides";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "frame 5 failed");
        }
    }
}
