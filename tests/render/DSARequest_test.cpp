// "Generate DSA" over the tab's fields as typed: read order, checks, messages, dispatch.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "settings/FieldText.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
using Messages = RecordingBroadcaster::Messages;

// One minute at 256 Hz, four channels of a 10 Hz tone.
std::unique_ptr<EEGArray> make_recording()
{
    // The generator ignores the channel index, so all four channels hold the same 256 * 60 = 15360
    // samples.
    return synthetic_recording(256, 256 * 60, 4, [](int, size_t i) {
        return 0.02 * std::sin(2 * M_PI * 10 * static_cast<double>(i) / 256);
    });
}

// Everything a press may write into the renderer.
struct Written {
    // Written is filled by position in written(), kUntouched, kTyped and the tests' own lists, so
    // the order of these members must match all of them.
    int min_db, max_db, font_size, tick_size;
    bool save, sef, sound, freq_domain, time_domain;
    // The defaulted comparison covers every member, so a newly added one is checked without
    // further code.
    bool operator==(const Written&) const = default;
};

Written written(const DSADisplay& r)
{
    const auto& g = r.graphicsSettings;
    return {g.frequencyDomainParameters.min_db_power,
            g.frequencyDomainParameters.max_db_power,
            g.renderSettings.font_size,
            g.renderSettings.tick_size,
            r.do_save_animation,
            r.do_plot_spectral_edge_on_spectrogram,
            r.do_add_audio_to_animation,
            g.frequencyDomainParameters.do_frequency_domain_plot,
            g.timeDomainParameters.do_time_domain_plot};
}

// gtest prints a failed comparison through this operator. The five flags come out as adjacent
// digits in member order: 10000 means only save is set.
std::ostream& operator<<(std::ostream& out, const Written& w)
{
    return out << "{" << w.min_db << ", " << w.max_db << ", " << w.font_size << ", " << w.tick_size << ", "
               << w.save << w.sef << w.sound << w.freq_domain << w.time_domain << "}";
}

// What a new DSADisplay holds. Press changes only the figure size, the dpi and T_slow, none of
// which Written contains.
const Written kUntouched{-40, 5, 18, 14, false, false, false, false, false};

// Every field typed away from its default, every box ticked.
DSARequest typed_request()
{
    // The dB texts carry fractions and a leading blank on purpose: they are stored as whole
    // numbers cut towards zero, so -30.7 becomes -30, where rounding would give -31, and 9.99
    // becomes 9.
    DSARequest request;
    request.min_db = "-30.7";
    request.max_db = " 9.99";
    request.axis_font_size = "12";
    request.tick_font_size = "+9";
    request.plot_sef = request.sonicate = request.plot_freq_domain = request.plot_time_domain = true;
    request.start_time = "0.75";
    return request;
}

const Written kTyped{-30, 9, 12, 9, true, true, true, true, true};

// One press's surroundings. The renderer keeps a pointer to status, so status is declared first
// and destroyed after it; dir comes before both, so the output folder outlives them.
struct Press {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit Press(const std::string& output = "dsa.png")
    {
        renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        // The tests compare the whole message list, so an extra warning about saturated colours
        // would make them fail.
        status.ignore_saturation_warnings = true;
        renderer.outputFileName = (dir / output).string();
        // 16 x 9 at 40 dpi gives a small picture of 640 x 360 pixels, the size the still image
        // test expects.
        renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
        renderer.graphicsSettings.renderSettings.dpi = 40;
        renderer.processingSettings.T_slow = 30;
    }
    bool dir_empty() const { return fs::is_empty(dir.path()); }
};
}  // namespace

TEST(SubmitDSA, StoresTheFieldsThenDrawsTheStillImageForACapitalEnding)
{
    Press press("dsa.PNG");
    submit_dsa(press.renderer, typed_request(), nullptr);
    EXPECT_EQ(press.status.messages, (Messages{{"Image Generated", "success"}}));
    EXPECT_EQ(written(press.renderer), kTyped);
    EXPECT_EQ(QImage(QString::fromStdString(press.renderer.outputFileName)).size(), QSize(640, 360));
}

TEST(SubmitDSA, WithoutARecordingOnlyReportsAndReadsNoField)
{
    Press press;
    press.renderer.eegData.reset();
    DSARequest request;  // every field empty: reading any of them would throw
    request.plot_sef = true;
    submit_dsa(press.renderer, request, nullptr);
    EXPECT_EQ(press.status.messages, (Messages{{"No Input Data Selected", "error"}}));
    // Even do_save_animation is still false, so the check for a recording comes before that flag
    // is set.
    EXPECT_EQ(written(press.renderer), kUntouched);
    EXPECT_TRUE(press.dir_empty());
}

TEST(SubmitDSA, OtherEndingsAreRefusedAfterTheSettingsAreStoredWithoutReadingTheStart)
{
    // Covers a name with no dot and one ending in a dot, besides endings that are merely
    // unsupported.
    for (const char* output : {"dsa", "dsa.", "dsa.jpeg", "dsa.tif", "dsa.webm", "dsa.csv"}) {
        Press press(output);
        DSARequest request = typed_request();
        // Reading this text would throw a FieldError, so getting the refusal message instead shows
        // that the ending is checked before the start time.
        request.start_time = "soon";
        submit_dsa(press.renderer, request, nullptr);
        const std::string ending = press.renderer.get_ouput_file_ending();
        const std::string message = "File ending '." + ending + "' is not supported.";
        EXPECT_EQ(press.status.messages, (Messages{{message, "error"}})) << output;
        EXPECT_EQ(written(press.renderer), kTyped) << output;
        EXPECT_TRUE(press.dir_empty()) << output;
    }
}

// An animation ending makes the animation from the start time: 0.75 min of a one-minute
// recording leaves 5 frames. A bad start time stops the press before anything is made.
TEST(SubmitDSA, AnimationEndingsMakeTheAnimationFromTheStartTime)
{
    for (const char* output : {"dsa.GIF", "dsa.mp4"}) {
        Press press(output);
        press.renderer.set_ffmpeg_location("ffmpeg");
        DSARequest request = typed_request();
        request.sonicate = false;  // the sound track has its own tests
        submit_dsa(press.renderer, request, nullptr);
        const Messages expected{{"Setting Up Plots", "info"},
                                {"Saving Initial Animation to " + press.renderer.outputFileName, "info"},
                                {"Complete", "success"}};
        EXPECT_EQ(press.status.messages, expected) << output;
        EXPECT_TRUE(fs::is_regular_file(press.renderer.outputFileName)) << output;

        // A second press with its own folder and message list, so the file and messages of the
        // successful run above cannot hide what this one does.
        Press bad_start(output);
        request.start_time = "";
        EXPECT_THROW(submit_dsa(bad_start.renderer, request, nullptr), FieldError) << output;
        // Not even "Setting Up Plots" was sent, so the start time is read before the animation's
        // first message.
        EXPECT_TRUE(bad_start.status.messages.empty()) << output;
        EXPECT_TRUE(bad_start.dir_empty()) << output;
    }
}

// The fields are read in the order Min dB, Max dB, Axis Font Size, Tick Font Size,
// start time: a bad one stops the press there, with what came before it stored.
TEST(SubmitDSA, AFieldThatIsNoNumberStopsThePressAtThatField)
{
    // `field` points to the one request member that gets the bad text; `after` is what the
    // renderer must hold once the press has stopped.
    struct Case {
        const char* label;
        std::string DSARequest::*field;
        const char* text;
        Written after;
    };
    // do_save_animation is set before the first field is read; the boxes after the last.
    const auto fields = [](int min_db, int max_db, int font_size, int tick_size) {
        return Written{min_db, max_db, font_size, tick_size, true, false, false, false, false};
    };
    // Each row keeps the typed values of the fields before the bad one and the defaults from there
    // on: a bad axis font size leaves -30 and 9 stored but 18 and 14 unchanged. The start time is
    // read after the boxes are stored, hence kTyped.
    const Case cases[] = {
        {"Min dB", &DSARequest::min_db, "", fields(-40, 5, 18, 14)},
        {"Max dB", &DSARequest::max_db, "five", fields(-30, 5, 18, 14)},
        {"Axis Font Size", &DSARequest::axis_font_size, "12.5", fields(-30, 9, 18, 14)},
        {"Tick Font Size", &DSARequest::tick_font_size, "nan", fields(-30, 9, 12, 14)},
        {"Start Time (min)", &DSARequest::start_time, "inf", kTyped},
    };
    for (const auto& c : cases) {
        Press press;
        DSARequest request = typed_request();
        // Member access binds tighter than .*, so this reads as request.*(c.field).
        request.*c.field = c.text;
        try {
            submit_dsa(press.renderer, request, nullptr);
            ADD_FAILURE() << c.label << " accepted \"" << c.text << "\"";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.label(), c.label);
            EXPECT_EQ(e.text(), c.text);
        }
        EXPECT_EQ(written(press.renderer), c.after) << c.label;
        EXPECT_TRUE(press.status.messages.empty()) << c.label;
        EXPECT_TRUE(press.dir_empty()) << c.label;
    }
}

TEST(SubmitDSA, UntickedBoxesSwitchTheirOptionsOffAndTheDbRangeIsNotCompared)
{
    // A .tif press stores the settings and is then refused, so two presses can be compared without
    // drawing anything.
    Press press("dsa.tif");
    DSARequest request = typed_request();
    // The first press switches every option on; otherwise the second could not show that an
    // unticked box clears its option.
    submit_dsa(press.renderer, request, nullptr);
    request.plot_sef = request.sonicate = request.plot_time_domain = false;
    request.min_db = "10";
    request.max_db = "-10.5";
    submit_dsa(press.renderer, request, nullptr);
    // Min dB 10 lies above Max dB -10 (from -10.5, cut towards zero) and both are stored as typed.
    // The frequency box stayed ticked, so only the other three options go off.
    EXPECT_EQ(written(press.renderer), (Written{10, -10, 12, 9, true, false, false, true, false}));
}

TEST(DSARequest, InitialRequestIsTheTabAsBuilt)
{
    DSADisplay renderer;
    DSARequest request = initial_dsa_request(renderer);
    EXPECT_EQ(request.min_db, "-40");
    EXPECT_EQ(request.max_db, "5");
    EXPECT_EQ(request.axis_font_size, "18");
    EXPECT_EQ(request.tick_font_size, "14");
    EXPECT_EQ(request.start_time, "20.0");
    EXPECT_FALSE(request.plot_sef || request.sonicate);
    EXPECT_FALSE(request.plot_freq_domain || request.plot_time_domain);

    // The dB fields and the start time follow the settings; the font sizes are the tab's own.
    renderer.graphicsSettings.frequencyDomainParameters.min_db_power = -25;
    renderer.graphicsSettings.renderSettings.font_size = 30;
    // The start time is T_slow in minutes: 90 s / 60 gives "1.5".
    renderer.processingSettings.T_slow = 90;
    request = initial_dsa_request(renderer);
    EXPECT_EQ(request.min_db, "-25");
    EXPECT_EQ(request.axis_font_size, "18");
    EXPECT_EQ(request.start_time, "1.5");
}
