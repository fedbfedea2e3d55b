// A channel recorded at another rate than signal 0 is analysed at its own rate: its DSA,
// its tables and its animation are those of the same signal in a file of its own.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "media/AnimationPlayer.h"
#include "plot/DSAAnimationFigure.h"
#include "render/DSADisplay.h"
#include "render/TrendRequest.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
double tone(long long i, double hz, double rate)
{
    return 40 * std::sin(2 * std::numbers::pi * hz * i / rate);
}

// 128 Hz "L2" beside 256 Hz ones (10 Hz tone), and the same signal alone at 128 Hz.
struct MixedRates {
    TempDir dir;
    fs::path mixed = dir / "mixed.edf", alone = dir / "alone.edf";
    MixedRates()
    {
        EDFFileSpec fixture_file;
        fixture_file.records = 300;
        const auto slow = [](long long i) { return tone(i, 10, 128); };
        fixture_file.channels = {{"L1", 256, [](long long i) { return tone(i, 6, 256); }},
                                 {"L2", 128, slow},
                                 {"R1", 256, constant_signal(1)}};
        write_edf(mixed, fixture_file);
        fixture_file.channels = {{"L2", 128, slow}};
        write_edf(alone, fixture_file);
    }
};

std::string table_of(const fs::path& input, int channel, const fs::path& out, bool time_table)
{
    DSADisplay renderer;
    RecordingBroadcaster status;
    renderer.broadcaster = &status;
    renderer.load_eeg_data(input.string());
    renderer.processingSettings.channel_number = channel;
    renderer.processingSettings.T_slow = 60;
    renderer.outputFileName = out.string();
    if (time_table)
        renderer.create_time_csv_file(2);
    else
        renderer.create_dsa_csv_file(4);
    const std::string text = read_file(out);
    EXPECT_GT(text.size(), 1000u) << input << " " << testing::PrintToString(status.messages);
    return text;
}
// Plays every frame at once and keeps what the last one shows.
struct LastFrame : AnimationPlayer {
    int64_t frames = 0;
    std::vector<double> spectrogram;
    void play(Animation& animation, double) override
    {
        frames = animation.total_frames;
        for (int64_t i = 0; i < frames; ++i) animation.frame_step(i);
        spectrogram = dynamic_cast<DSAAnimationFigure&>(*animation.figure).data().spectrogram.values;
    }
};

LastFrame animate(const fs::path& input, int channel)
{
    DSADisplay renderer;
    RecordingBroadcaster status;
    renderer.broadcaster = &status;
    renderer.load_eeg_data(input.string());
    renderer.processingSettings.channel_number = channel;
    renderer.processingSettings.T_slow = 60;
    LastFrame player;
    renderer.set_animation_player(&player);
    renderer.create_dsa_animation(1);
    return player;
}

std::string trends_of(const fs::path& input, int channel, const fs::path& out)
{
    DSADisplay renderer;
    RecordingBroadcaster status;
    renderer.broadcaster = &status;
    renderer.load_eeg_data(input.string());
    renderer.processingSettings.channel_number = channel;
    renderer.outputFileName = out.string();
    submit_trend_table(renderer, {});
    return read_file(out);
}
}  // namespace

TEST(ChannelRates, AChannelAtAnotherRateIsAnalysedAtItsOwn)
{
    MixedRates f;
    const EEGArray mixed(f.mixed.string()), alone(f.alone.string());
    EXPECT_DOUBLE_EQ(mixed.sampleRate, 256);
    EXPECT_DOUBLE_EQ(mixed.channel_rate_hz(1), 128);
    // Within the recording, at its end and beyond it: the windows of the signal alone.
    for (const double start_s : {10.0, 150.0, 300.0, 1e6}) {
        const DSAMatrix m = mixed.get_dsa_frame(2.5, 120, 40, start_s, 1);
        const DSAMatrix a = alone.get_dsa_frame(2.5, 120, 40, start_s, 0);
        EXPECT_EQ(m.values, a.values) << start_s;
        EXPECT_EQ(m.row_frequencies, a.row_frequencies) << start_s;
    }
    // The tone sits at its true 10 Hz, not at 5 Hz.
    const DSAMatrix m = mixed.get_dsa_frame(2.5, 120, 40, 150, 1);
    int loudest = 0;
    for (int r = 0; r < m.rows; ++r)
        if (m.at(r, m.cols - 1) > m.at(loudest, m.cols - 1)) loudest = r;
    EXPECT_DOUBLE_EQ(m.row_frequencies[static_cast<size_t>(loudest)], 10.0);

    // The tables are those of the signal alone, byte for byte.
    EXPECT_EQ(table_of(f.mixed, 1, f.dir / "m.csv", false), table_of(f.alone, 0, f.dir / "a.csv", false));
    EXPECT_EQ(table_of(f.mixed, 1, f.dir / "mt.csv", true), table_of(f.alone, 0, f.dir / "at.csv", true));
    const std::string trends = trends_of(f.alone, 0, f.dir / "atr.csv");
    EXPECT_GT(trends.size(), 1000u);
    EXPECT_EQ(trends_of(f.mixed, 1, f.dir / "mtr.csv"), trends);

    // The animation runs over the channel's own epochs and shows what the signal alone shows.
    const LastFrame mixed_run = animate(f.mixed, 1), alone_run = animate(f.alone, 0);
    EXPECT_EQ(alone_run.frames, 119 - 24);  // the last whole epoch is 119, from minute 1
    EXPECT_EQ(mixed_run.frames, alone_run.frames);
    ASSERT_FALSE(alone_run.spectrogram.empty());
    EXPECT_EQ(mixed_run.spectrogram, alone_run.spectrogram);
}

// The still's annotation markers sit on the window the channel's DSA shows: one that
// ends before channel 0 does, at its own rate, when the start is past the end.
TEST(ChannelRates, TheStillsMarkersFollowTheChannelsOwnEnd)
{
    TempDir dir;
    const auto recording = [](bool beside) {
        auto rec = std::make_unique<EEGArray>();
        std::vector<double> slow(128 * 150);
        for (size_t i = 0; i < slow.size(); ++i) slow[i] = 0.01 * std::sin(0.7 * static_cast<double>(i));
        if (beside) {
            rec->sampleRate = 256;
            rec->set_channels({std::vector<double>(256 * 180, 0.001), slow});
            rec->channel_rates_hz = {256, 128};
        } else {
            rec->sampleRate = 128;
            rec->set_channels({slow});
            rec->channel_rates_hz = {128};
        }
        rec->totalNumSamples = static_cast<int64_t>(rec->held_channel(0).size());
        rec->annotations = {{140, 4.0, "Eyes open"}};
        return rec;
    };
    const auto still = [&](bool beside, const char* name) {
        DSADisplay renderer;
        RecordingBroadcaster status;
        renderer.broadcaster = &status;
        renderer.graphicsSettings.renderSettings.figure_size = {4.8, 2.7};
        renderer.graphicsSettings.renderSettings.dpi = 100;
        renderer.processingSettings.T_slow = 120;
        renderer.processingSettings.channel_number = beside ? 1 : 0;
        renderer.do_show_annotations = true;
        renderer.eegData = recording(beside);
        renderer.outputFileName = (dir / name).string();
        renderer.create_dsa_image(10);
        return QImage(QString::fromStdString(renderer.outputFileName)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage alone = still(false, "alone.png");
    ASSERT_FALSE(alone.isNull());
    EXPECT_EQ(still(true, "beside.png"), alone);
}
