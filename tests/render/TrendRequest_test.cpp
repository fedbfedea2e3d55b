// The trend table through its request function, as the window or the CLI would call it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "render/DSADisplay.h"
#include "render/TrendRequest.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
// Two minutes at 256 Hz of a 10 Hz rhythm of 40 uV, then one minute flat.
std::unique_ptr<EEGArray> rhythm_then_flat()
{
    // Four identical channels of 3 x 60 x 256 = 46080 samples each. The vector starts as zeros and
    // the loop fills the first 30720, so the last minute stays exactly 0. The sample count is set
    // by hand from the same vector.
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = 256;
    std::vector<double> x(3 * 60 * 256, 0.0);
    for (size_t i = 0; i < 2 * 60 * 256; ++i) x[i] = 0.04 * std::sin(2 * std::numbers::pi * 10 * i / 256.0);
    eeg->set_channels(std::vector<std::vector<double>>(4, x));
    eeg->totalNumSamples = static_cast<int64_t>(x.size());
    return eeg;
}

// Splits at each newline and keeps whatever follows the last one, even if empty: "a\nb" gives two
// lines, "a\nb\n" gives three. The row counts below therefore also require that the table does not
// end in a newline.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

// The renderer holds a raw pointer to status, so status is declared before it and outlives it. A
// copied fixture would still report to the original's status.
struct TrendFixture {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    TrendFixture()
    {
        renderer.broadcaster = &status;
        renderer.eegData = rhythm_then_flat();
        renderer.outputFileName = (dir / "trends.csv").string();
    }
    std::string last() const { return status.messages.empty() ? "" : status.messages.back().first; }
};
}  // namespace

TEST(TrendRequest, WritesOneRowPerEpochWithTheRenderersSettings)
{
    TrendFixture f;
    submit_trend_table(f.renderer, {});
    EXPECT_EQ(f.last(), "CSV Ouput Written");
    const auto lines = lines_of(read_file(f.renderer.outputFileName));
    ASSERT_EQ(lines.size(), 1u + 72);  // 180 s of 2.5 s epochs
    EXPECT_EQ(lines[0].rfind("Time (s),SEF50 (Hz),SEF80 (Hz),SEF95 (Hz),Peak (Hz),Total 0.5-40 Hz (dB),", 0),
              0u);
    // An epoch of 2.5 s holds 25 whole cycles of the 10 Hz tone, so its power sits at that
    // frequency and the three edges and the peak all read 10.0.
    EXPECT_EQ(lines[1].rfind("0.0,10.0,10.0,10.0,10.0,", 0), 0u) << lines[1];
    // BSR: none before 60 s, 0 while the rhythm runs, all suppressed after a flat minute.
    EXPECT_EQ(lines[1].back(), ',');
    EXPECT_EQ(lines[24].substr(lines[24].rfind(',')), ",0.0");
    EXPECT_EQ(lines[72].substr(lines[72].rfind(',')), ",100.0");
    // The flat epochs have no spectral values at all.
    EXPECT_EQ(lines[72], "177.5,,,,,,,,,,,,,,,,100.0");

    // The settings reach it: a 5 s epoch halves the rows, the multitaper changes the dB.
    const std::string periodogram = read_file(f.renderer.outputFileName);
    f.renderer.processingSettings.spectral_estimate.estimator = SpectralEstimator::multitaper;
    submit_trend_table(f.renderer, {});
    EXPECT_NE(read_file(f.renderer.outputFileName), periodogram);
    f.renderer.processingSettings.T_fast = 5;
    submit_trend_table(f.renderer, {});
    EXPECT_EQ(lines_of(read_file(f.renderer.outputFileName)).size(), 1u + 36);
}

TEST(TrendRequest, BandEdgesAndCriteriaComeFromTheRequest)
{
    TrendFixture f;
    TrendRequest request;
    // Each edge is the lower bound of a band and closes the one before it: 9 opens Alpha, 13 ends
    // it and opens Beta. The last band runs from 25 up to 40, which is not among the edges.
    request.band_edges_hz = {1, 4, 9, 13, 25};
    request.burst.window_s = 30;
    submit_trend_table(f.renderer, request);
    const auto lines = lines_of(read_file(f.renderer.outputFileName));
    EXPECT_NE(lines[0].find(",Alpha 9-13 Hz (dB),Beta 13-25 Hz (dB),Gamma 25-40 Hz (dB),"),
              std::string::npos);
    EXPECT_EQ(lines[11].back(), ',');  // the epoch ending at 27.5 s: no 30 s window yet
    EXPECT_EQ(lines[12].substr(lines[12].rfind(',')), ",0.0");
}

TEST(TrendRequest, RefusalsLeaveTheEarlierFile)
{
    TrendFixture f;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first submit.
    std::ofstream(f.renderer.outputFileName) << "earlier";
    const auto refused = [&](const std::string& message) {
        EXPECT_EQ(f.last(), message);
        EXPECT_EQ(f.status.messages.back().second, "error");
        EXPECT_EQ(read_file(f.renderer.outputFileName), "earlier");
    };
    f.renderer.processingSettings.channel_number = 7;
    submit_trend_table(f.renderer, {});
    refused("Unable to generate the trend table: The recording has 4 signals; there is no signal 7.");

    // Each case first puts back the setting that the previous one broke, so that its refusal can
    // have one cause.
    f.renderer.processingSettings.channel_number = 0;
    // 2.5 s at 256 Hz is 640 samples, so NW must stay below 320 and 400 is refused.
    f.renderer.processingSettings.spectral_estimate = {SpectralEstimator::multitaper, 400, 0};
    submit_trend_table(f.renderer, {});
    refused(
        "Unable to generate the trend table: The multitaper NW must be above 0 and below half the epoch's "
        "640 samples, not 400.");

    f.renderer.processingSettings.spectral_estimate = {};
    TrendRequest backwards;
    backwards.band_edges_hz = {0.5, 8, 4, 12, 30};
    submit_trend_table(f.renderer, backwards);
    refused("Unable to generate the trend table: Band edges must be finite, at least 0 Hz and ascending.");

    // The output path changes here, so the helper, which reads the file at that path, no longer
    // applies; the absence of a new file is checked instead.
    f.renderer.outputFileName = (f.dir / "trends.png").string();
    submit_trend_table(f.renderer, {});
    EXPECT_EQ(f.last(), "File ending '.png' is not supported for this button. Try '.csv' instead.");
    EXPECT_FALSE(fs::exists(f.dir / "trends.png"));

    // The path still ends in .png, yet the message is about the missing recording: that check
    // comes before the one on the file ending.
    f.renderer.eegData.reset();
    submit_trend_table(f.renderer, {});
    EXPECT_EQ(f.last(), "No Input Data Selected");
}
