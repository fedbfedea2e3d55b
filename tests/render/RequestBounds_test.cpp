// Every number a request takes has a bound the code can hold, checked in the request
// functions themselves, so that the window and orvanta-cli refuse the same values:
// FieldError names the field and the bound, and nothing is written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/SpectrogramRequest.h"
#include "render/TrendRequest.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
// Three minutes at 256 Hz on four channels, a 10 Hz tone over a slow drift.
std::unique_ptr<EEGArray> make_recording()
{
    // 46080 samples per channel, the same signal on all four. The sum of two tones stays within
    // 0.03 either way.
    auto rec = std::make_unique<EEGArray>();
    rec->sampleRate = 256;
    std::vector<double> x(3 * 60 * 256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.02 * std::sin(2 * M_PI * 10 * static_cast<double>(i) / 256) +
               0.01 * std::sin(2 * M_PI * 0.7 * static_cast<double>(i) / 256);
    rec->set_channels(std::vector<std::vector<double>>(4, x));
    rec->totalNumSamples = static_cast<int64_t>(x.size());
    return rec;
}

// A fresh renderer whose output goes to an empty directory of its own. Nothing is written there
// beforehand, so any file found after a refusal came from the refused call. The small 320 by 180
// picture keeps the accepted calls quick.
struct Request {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    explicit Request(const std::string& output)
    {
        renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        renderer.outputFileName = (dir / output).string();
        renderer.processingSettings.T_slow = 120;
        renderer.graphicsSettings.renderSettings.figure_size = {3.2, 1.8};
        renderer.graphicsSettings.renderSettings.dpi = 100;
    }
};

// One refused value: the output name, whose ending suits the function called, the call itself, and
// the label and bound that the error must carry. The first field only names the case in failure
// messages.
struct Case {
    const char* what;
    const char* output;
    std::function<void(DSADisplay&)> submit;
    const char* label;
    const char* bound;  // in the reason: "must be {bound}, got ..."
};
}  // namespace

// Values beyond what the code can hold, each through the request function that the window's
// button and the CLI command call.
TEST(RequestBounds, EachNumberBeyondItsBoundIsRefusedWithTheFieldAndTheBound)
{
    const auto dsa = [](std::string start) {
        // The start text is captured by value because the returned function is stored in the table
        // and runs long after this call has ended.
        return [start](DSADisplay& r) {
            DSARequest request = initial_dsa_request(r);
            request.start_time = start;
            submit_dsa(r, request, nullptr);
        };
    };
    const auto spectrogram = [](std::function<void(SpectrogramRequest&)> set) {
        return [set](DSADisplay& r) {
            SpectrogramRequest request = initial_spectrogram_request(r);
            // A usable start time goes in first and the case's own change after it, so that just
            // the one field under test is out of bounds. A case that tests the start time
            // overwrites it.
            request.start_time = "2";
            set(request);
            submit_spectrogram(r, request, nullptr);
        };
    };
    const auto trends = [](std::function<void(TrendRequest&)> set) {
        return [set](DSADisplay& r) {
            // The trend table's request starts from its own defaults rather than from the
            // renderer, and set() changes one part of it.
            TrendRequest request;
            set(request);
            submit_trend_table(r, request);
        };
    };
    // The start time appears once for each way of using it, since the video, the still, the two
    // tables and the terrain each have to refuse it. Some bounds depend on another setting: the
    // minimum duration is measured against the BSR window, which that case leaves at 60 s.
    const Case cases[] = {
        {"--start 1e308 (video)", "late.mp4", dsa("1e308"), "Start Time (min)", "at most 1000000 min"},
        {"--start 1e308 (still)", "late.png", dsa("1e308"), "Start Time (min)", "at most 1000000 min"},
        {"--start 1e308 (DSA table)", "late.csv", [](DSADisplay& r) { submit_dsa_csv(r, {"1e308"}); },
         "Start Time (min)", "at most 1000000 min"},
        {"--start 1e308 (samples)", "late.csv", [](DSADisplay& r) { submit_time_csv(r, {"1e308"}); },
         "Start Time (min)", "at most 1000000 min"},
        {"--start 1e308 (terrain)", "late.stl",
         spectrogram([](SpectrogramRequest& q) { q.start_time = "1e308"; }), "Start Time (min)",
         "at most 1000000 min"},
        {"--floor-height 1e308", "floor.stl",
         spectrogram([](SpectrogramRequest& q) { q.floor_height = "1e308"; }), "Floor Height",
         "-1000000 to 1000000 dB"},
        {"--smoothing -1", "smooth.stl",
         spectrogram([](SpectrogramRequest& q) { q.smoothing_radius = "-1"; }), "Smoothing Radius",
         "0 to 100"},
        {"--smoothing 101", "smooth.png",
         spectrogram([](SpectrogramRequest& q) { q.smoothing_radius = "101"; }), "Smoothing Radius",
         "0 to 100"},
        {"--start-azimuth 1e308", "view.png",
         spectrogram([](SpectrogramRequest& q) { q.start_azimuth = "1e308"; }),
         "Start Angle Azimuth (degrees)", "-1000000 to 1000000 degrees"},
        {"--band-edges 100,200,300,400,500", "trends.csv", trends([](TrendRequest& q) {
             // The edges rise as they should, so order is not the reason for the refusal: 100
             // already lies above the 40 Hz where the table ends.
             q.band_edges_hz = {100, 200, 300, 400, 500};
         }),
         "Band Edges (Hz)", "below the table's top of 40 Hz, each edge"},
        {"--bsr-min-duration 1e17", "trends.csv",
         trends([](TrendRequest& q) { q.burst.min_duration_s = 1e17; }), "BSR Min Duration (s)",
         "above 0 and at most the BSR window of 60 s"},
        {"--bsr-window 1e308", "trends.csv", trends([](TrendRequest& q) { q.burst.window_s = 1e308; }),
         "BSR Window (s)", "above 0 and at most 86400 s"},
        {"--bsr-threshold 1e300", "trends.csv", trends([](TrendRequest& q) { q.burst.threshold_uV = 1e300; }),
         "BSR Threshold (uV)", "0 to 1000000 uV"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that no setting, message or file carries over from the one
        // before.
        Request r(c.output);
        try {
            c.submit(r.renderer);
            // Reached only when the call returned normally, which means the value was taken. An
            // exception of another type is not caught below and fails the test as well.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.label(), c.label) << c.what;
            // Searching backwards from position 0 can match only at the very start, so 0 means
            // that the reason begins with this text. The value quoted after "got" is left open, as
            // each case has its own.
            EXPECT_EQ(e.reason().rfind(std::string("must be ") + c.bound + ", got \"", 0), 0u)
                << c.what << ": " << e.reason();
            EXPECT_NE(e.status_text().find(c.bound), std::string::npos) << e.status_text();
        }
        // Checks for a leftover of any name, so a temporary file counts as much as the output
        // itself.
        EXPECT_TRUE(fs::is_empty(r.dir.path())) << c.what;
    }
}

// Just inside the bounds the outputs are made: the bounds refuse nothing usable.
TEST(RequestBounds, ValuesAtTheBoundsAreTaken)
{
    {
        // Each block has its own Request and so its own directory and message log.
        Request r("edge.stl");
        SpectrogramRequest request = initial_spectrogram_request(r.renderer);
        request.start_time = "2";
        // 0 is the lowest smoothing radius allowed and 1000000 the greatest floor height; one step
        // further out on either would be refused.
        request.smoothing_radius = "0";
        request.floor_height = "1000000";
        submit_spectrogram(r.renderer, request, nullptr);
        EXPECT_EQ(r.status.messages.back().first, "STL Ouput Written");
    }
    {
        Request r("trends.csv");
        TrendRequest request;
        // The top edge has to stay below 40 Hz, not reach it, so 39.9 stands in for the limit.
        request.band_edges_hz = {0.5, 4, 8, 12, 39.9};
        request.burst.window_s = 86400;
        // Equal to the window, which is the most a minimum duration may be. The value passes only
        // because the window was raised too: against the default of 60 s it would be refused. Both
        // are far longer than the 180 s recording, which is no reason to refuse them.
        request.burst.min_duration_s = 86400;
        submit_trend_table(r.renderer, request);
        EXPECT_EQ(r.status.messages.back().first, "CSV Ouput Written");
    }
}

// spectrogram --min-db 10 --max-db -10 made an STL where dsa refused the range: the
// request now refuses it for every ending, with the DSA's message.
TEST(RequestBounds, TheSpectrogramRefusesAColourRangeTheDSARefusesForEveryEnding)
{
    for (const char* output : {"range.stl", "range.png", "range.gif"}) {
        Request r(output);
        auto& freq = r.renderer.graphicsSettings.frequencyDomainParameters;
        // The range belongs to the renderer's settings and not to a field of this test's request,
        // so it is set there, before the request is made from the renderer.
        freq.min_db_power = 10;
        freq.max_db_power = -10;
        SpectrogramRequest request = initial_spectrogram_request(r.renderer);
        request.start_time = "2";
        // Unlike a number out of bounds, a reversed range does not throw: the call returns and the
        // refusal is found in the status messages.
        submit_spectrogram(r.renderer, request, nullptr);
        ASSERT_FALSE(r.status.messages.empty()) << output;
        EXPECT_EQ(r.status.messages.back(),
                  (std::pair<std::string, std::string>{
                      "Unable to draw the DSA: Min dB (10) must be below Max dB (-10).", "error"}))
            << output;
        EXPECT_TRUE(fs::is_empty(r.dir.path())) << output;
    }
}

// An ending of "." is no output chosen: the message says so.
TEST(RequestBounds, NoOutputFileChosenIsToldAsSuch)
{
    // The sentence starts with a space because it is added to the end of the usual message about
    // the ending.
    const std::string none = " No output file is selected.";
    {
        Request r("x.png");
        // An empty name has no ending, so the message prints a bare dot. The terrain and the table
        // below go through their own functions and must add the same sentence.
        r.renderer.outputFileName.clear();
        submit_dsa(r.renderer, initial_dsa_request(r.renderer), nullptr);
        EXPECT_EQ(r.status.messages.back().first, "File ending '.' is not supported." + none);
    }
    {
        Request r("x.png");
        r.renderer.outputFileName.clear();
        submit_spectrogram(r.renderer, initial_spectrogram_request(r.renderer), nullptr);
        EXPECT_EQ(r.status.messages.back().first, "File ending '.' is not supported." + none);
    }
    {
        Request r("x.png");
        r.renderer.outputFileName.clear();
        submit_dsa_csv(r.renderer, {"2"});
        EXPECT_EQ(r.status.messages.back().first,
                  "File ending '.' is not supported for this button. Try '.csv' instead." + none);
    }
    {  // A chosen file of another ending keeps the message as it was.
        Request r("x.tif");
        submit_dsa(r.renderer, initial_dsa_request(r.renderer), nullptr);
        // The whole text is compared, so the sentence about no file being selected must not appear
        // here.
        EXPECT_EQ(r.status.messages.back().first, "File ending '.tif' is not supported.");
    }
}
