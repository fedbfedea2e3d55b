// Long work asks its progress sink between frames or steps whether to stop, and stops
// by throwing OperationCancelled: the DSA animation and the 3D flight between frames,
// the terrain's smoothing between rows, the trend table between epochs. An earlier
// file of the output's name stays whole and no temporary is left beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/SpectrogramRequest.h"
#include "render/TrendRequest.h"
#include "report/ProgressSink.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
std::unique_ptr<EEGArray> make_recording(double minutes)
{
    // The same 10 Hz sine goes to all four channels. The default 3 minutes give 3 * 60 * 256 =
    // 46080 samples, and totalNumSamples is set by hand to match.
    auto rec = std::make_unique<EEGArray>();
    rec->sampleRate = 256;
    std::vector<double> x(static_cast<size_t>(minutes * 60 * 256));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.02 * std::sin(2 * M_PI * 10 * static_cast<double>(i) / 256);
    rec->set_channels(std::vector<std::vector<double>>(4, x));
    rec->totalNumSamples = static_cast<int64_t>(x.size());
    return rec;
}

// Asks to stop once `frames` frames are done (0: at the first question).
struct StopAfter : ProgressSink {
    int64_t frames;
    int64_t done = 0;
    // Mutable because cancel_requested() is const yet has to count the questions put to it.
    mutable int asked = 0;
    explicit StopAfter(int64_t frames_) : frames(frames_) {}
    void set_bar_max(int64_t) override {}
    void update_bar(int64_t, int64_t) override { ++done; }
    bool cancel_requested() const override
    {
        ++asked;
        return done >= frames;
    }
};

// One run in its own temporary directory, with a file already under the output's name. The
// renderer keeps a pointer to status, so status is declared before it and is destroyed after it.
struct CancelRun {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    fs::path output;
    explicit CancelRun(const std::string& name, double minutes = 3)
    {
        renderer.eegData = make_recording(minutes);
        renderer.broadcaster = &status;
        output = dir / name;
        renderer.outputFileName = output.string();
        renderer.processingSettings.T_slow = 60;
        // 3.2 by 1.8 at 100 dpi is 320 by 180 pixels, which keeps the frames cheap to draw.
        renderer.graphicsSettings.renderSettings.figure_size = {3.2, 1.8};
        renderer.graphicsSettings.renderSettings.dpi = 100;
        // Set just where the program exists; the mp4 cases are passed over when the renderer has
        // no ffmpeg location.
        if (fs::exists("/usr/bin/ffmpeg")) renderer.set_ffmpeg_location("/usr/bin/ffmpeg");
        // Known text in the output's place: reading it back after the stop shows whether the run
        // replaced or cut the file.
        write_file(output, "the earlier output");
    }
    static void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    // Directory order is unspecified, which does no harm here because the tests expect exactly one
    // name.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
};
}  // namespace

TEST(OperationCancel, AnAnimationOrAFlightStopsBetweenFramesAndKeepsTheEarlierFile)
{
    struct Case {
        const char* name;
        std::function<void(DSADisplay&, ProgressSink*)> submit;
    };
    // The three lambdas share one signature so that the table below can pair each kind of
    // animation with both endings. Start times are in minutes and chosen to suit the 60 s T_slow
    // set by CancelRun.
    const auto dsa = [](DSADisplay& r, ProgressSink* p) {
        DSARequest request = initial_dsa_request(r);
        request.start_time = "1";
        submit_dsa(r, request, p);
    };
    const auto mirrored = [](DSADisplay& r, ProgressSink* p) {
        DSARequest request = initial_dsa_request(r);
        request.start_time = "1";
        request.display = "Mirrored";
        request.artefacts = true;
        submit_dsa(r, request, p);
    };
    const auto flight = [](DSADisplay& r, ProgressSink* p) {
        SpectrogramRequest request = initial_spectrogram_request(r);
        request.start_time = "2";
        submit_spectrogram(r, request, p);
    };
    const Case cases[] = {{"dsa.gif", dsa},           {"dsa.mp4", dsa},       {"mirrored.gif", mirrored},
                          {"mirrored.mp4", mirrored}, {"flight.gif", flight}, {"flight.mp4", flight}};
    for (const Case& c : cases) {
        CancelRun run(c.name);
        if (std::string(c.name).ends_with(".mp4") && run.renderer.ffmpeg_location().empty()) continue;
        // The sink counts a frame at each update_bar() and answers yes from the fifth on, so the
        // next question ends the run with done at 5.
        StopAfter sink(5);
        EXPECT_THROW(c.submit(run.renderer, &sink), OperationCancelled) << c.name;
        EXPECT_EQ(sink.done, 5) << c.name;  // no frame after the stop
        EXPECT_EQ(read_file(run.output), "the earlier output") << c.name;
        // A single name in the directory proves that the partly written animation was removed as
        // well as kept apart from the earlier file.
        EXPECT_EQ(run.listing(), std::vector<std::string>{c.name}) << c.name;
        // The stop must also leave no next epoch behind in the renderer, or a later run could
        // start from the state of the cancelled one.
        EXPECT_FALSE(run.renderer.animation_next_epoch()) << c.name;
    }
}

TEST(OperationCancel, ALargeSmoothingStopsBetweenRowsAndWritesNothing)
{
    for (const char* name : {"terrain.stl", "terrain.png"}) {
        // T_slow is raised to 1200 s, 20 minutes, and the picture is asked for at minute 20, so
        // the default 3 minute recording would be too short; 22 leaves some to spare.
        CancelRun run(name, 22);
        run.renderer.processingSettings.T_slow = 1200;
        SpectrogramRequest request = initial_spectrogram_request(run.renderer);
        request.start_time = "20";
        request.smoothing_radius = "20";
        // With 0 the test done >= frames is already true at 0 >= 0, so the first question gets a
        // yes.
        StopAfter sink(0);
        EXPECT_THROW(submit_spectrogram(run.renderer, request, &sink), OperationCancelled) << name;
        EXPECT_EQ(sink.asked, 1) << name;  // the first row's end: the rest is never smoothed
        EXPECT_EQ(read_file(run.output), "the earlier output") << name;
        EXPECT_EQ(run.listing(), std::vector<std::string>{name}) << name;
    }
}

TEST(OperationCancel, TheTrendTableStopsBetweenEpochsAndKeepsTheEarlierFile)
{
    CancelRun run("trends.csv");
    StopAfter sink(0);
    EXPECT_THROW(submit_trend_table(run.renderer, {}, &sink), OperationCancelled);
    // One question and no more: the table has to give up at the first yes, not run on through the
    // remaining epochs.
    EXPECT_EQ(sink.asked, 1);
    EXPECT_EQ(read_file(run.output), "the earlier output");
    EXPECT_EQ(run.listing(), std::vector<std::string>{"trends.csv"});
}

// Without a sink, or with one that never asks to stop, nothing changes.
TEST(OperationCancel, ASinkThatDoesNotAskChangesNothing)
{
    CancelRun run("trends.csv");
    // Far more than the run has epochs, so done never reaches it and the answer stays no.
    StopAfter sink(1'000'000);
    submit_trend_table(run.renderer, {}, &sink);
    EXPECT_EQ(run.status.messages.back().first, "CSV Ouput Written");
    // Three minutes in epochs of 2.5 s are about 72, so 60 leaves room for epochs lost at the
    // ends.
    EXPECT_GT(sink.asked, 60);  // once per epoch
}
