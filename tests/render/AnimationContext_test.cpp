// The animation's context: one colour range for every frame, gaps as no data, the
// time of day scrolling with the columns, the title line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "figure/NoDataColour.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "plot/DSAAnimationFigure.h"
#include "render/DSADisplay.h"
#include "support/TestFiles.h"

namespace {

using namespace std::chrono;

constexpr int64_t kRate = 256;

// 30 minutes of a 10 Hz rhythm whose amplitude grows tenfold (20 dB) from the first
// to the last minute over a little broadband wobble; minutes 10 to 12 are a gap.
std::unique_ptr<EEGArray> growing_rhythm()
{
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = kRate;
    std::vector<double> x(30 * 60 * kRate);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        x[i] = 0.002 * std::pow(10.0, t / 1800) * std::sin(2 * std::numbers::pi * 10 * t) +
               0.0005 * std::sin(0.37 * static_cast<double>(i * i));
    }
    const EEGArray::GapSpan gap{10 * 60 * kRate, 2 * 60 * kRate};
    std::fill(x.begin() + gap.start_sample, x.begin() + gap.start_sample + gap.length_samples, 0.0);
    eeg->set_channels(std::vector<std::vector<double>>(4, x));
    eeg->totalNumSamples = static_cast<int64_t>(x.size());
    eeg->gap_spans = {gap};
    eeg->channel_labels = {"Fp1", "Fp2", "F7", "F8"};
    eeg->load_report.read = {"/case/a.edf"};
    return eeg;
}

class Player : public AnimationPlayer {
public:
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

QImage frame_of(DSAAnimationFigure& figure)
{
    QImage image(QSize(1280, 720), QImage::Format_RGB32);
    QPainter painter(&image);
    figure.paint(painter, image.size(), 80);
    return image;
}

}  // namespace

TEST(AnimationContext, OneRangeForEveryFrameGapsAsNoDataAndTheClockScrolls)
{
    RecordingBroadcaster status;
    DSADisplay renderer;
    Player player;
    renderer.eegData = growing_rhythm();
    renderer.broadcaster = &status;
    renderer.set_animation_player(&player);
    renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
    renderer.do_spectral_edge_frequency = true;
    renderer.do_clock_time = true;
    renderer.do_show_title = true;
    renderer.graphicsSettings.frequencyDomainParameters.auto_db_range = true;
    renderer.eegData->start_clock = clock_after(sys_days{year{2026} / 12 / 19}, 9 * 3600.0);

    // From minute 11 (epoch 264) to the end: 455 frames.
    int64_t frames = 0;
    std::vector<int> gap_columns;
    std::vector<double> ends;
    QImage first, later;
    player.on_frame = [&](int64_t i, DSAAnimationFigure& figure) {
        ++frames;
        const auto& no_data = figure.data().spectrogram_no_data;
        gap_columns.push_back(static_cast<int>(std::count(no_data.begin(), no_data.end(), true)));
        ends.push_back(figure.data().window_end_s);
        if (i == 0) first = frame_of(figure);
        if (i == 100) later = frame_of(figure);
    };
    renderer.create_dsa_animation(11);
    ASSERT_EQ(frames, 455);

    // The range was chosen once, from every frame's cells: the rhythm's growth over
    // the last frames is inside it.
    const auto chosen = std::count_if(status.messages.begin(), status.messages.end(), [](const auto& m) {
        return m.first.starts_with("Auto dB Range: Min dB ");
    });
    EXPECT_EQ(chosen, 1);
    ASSERT_TRUE(renderer.auto_db_choice);
    EXPECT_GT(renderer.auto_db_choice->cells,
              455u * 101u);  // the later frames' epochs and the first window's

    // Gap epochs 240 .. 287: 25 of them in the first window (newest 264), all 48 from
    // the 24th frame on (the 20-minute window holds them to the end).
    EXPECT_EQ(gap_columns[0], 25);
    EXPECT_EQ(gap_columns[22], 47);
    EXPECT_EQ(gap_columns[23], 48);
    EXPECT_EQ(gap_columns[454], 48);
    EXPECT_DOUBLE_EQ(ends[0], 265 * 2.5);
    EXPECT_DOUBLE_EQ(ends[100] - ends[0], 250.0);

    // The grey band lies in the DSA panel; the frames differ below it, where the clock's
    // labels scroll.
    int grey = 0;
    for (int y = 0; y < first.height(); y += 2)
        for (int x = 0; x < first.width(); x += 2) grey += (first.pixel(x, y) | 0xFF000000u) == kNoDataRgb;
    EXPECT_GT(grey, 1000);
    EXPECT_NE(first, later);
}
