// "Update Settings" of the Advanced tab over its fields as typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/AdvancedRequest.h"
#include "render/DSADisplay.h"
#include "settings/FieldText.h"
#include "support/SyntheticRecording.h"
#include "support/TestFiles.h"

namespace {
using Messages = RecordingBroadcaster::Messages;

struct Stored {
    double T_slow, T_fast, time_amplitude;
    bool operator==(const Stored&) const = default;
};
Stored stored(const DSADisplay& r)
{
    return {r.processingSettings.T_slow, r.processingSettings.T_fast,
            r.graphicsSettings.timeDomainParameters.time_amplitude};
}
// Only the rate matters to the Advanced checks.
std::unique_ptr<EEGArray> make_recording()
{
    return synthetic_recording(256, 256 * 10, 4, [](int, size_t) { return 0.0; });
}

std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << "{" << s.T_slow << ", " << s.T_fast << ", " << s.time_amplitude << "}";
}
// A press refused with `message` (error) that stores nothing.
void expect_refused(const AdvancedRequest& request, const std::string& message)
{
    RecordingBroadcaster status;
    DSADisplay renderer;
    renderer.broadcaster = &status;
    const Stored before = stored(renderer);
    EXPECT_FALSE(update_advanced_settings(renderer, request)) << message;
    EXPECT_EQ(stored(renderer), before) << message;
    EXPECT_EQ(status.messages, (Messages{{message, "error"}}));
}
}  // namespace

TEST(UpdateAdvancedSettings, StoresTheValuesAsReadAndReports)
{
    struct Case {
        AdvancedRequest request;
        Stored after;
        int epochs;  // int(T_slow / T_fast)
    };
    const Case cases[] = {
        {{"10", "2.5", "40"}, {600, 2.5, 40}, 240},
        {{"0.5", "2.5", "100"}, {30, 2.5, 100}, 12},
        {{" 1e1 ", "+2", "0.5"}, {600, 2, 0.5}, 300},
        {{"0.05", "3", "1e-3"}, {3, 3, 0.001}, 1},  // one epoch is enough
    };
    for (const auto& c : cases) {
        RecordingBroadcaster status;
        DSADisplay renderer;
        renderer.broadcaster = &status;
        EXPECT_TRUE(update_advanced_settings(renderer, c.request));
        EXPECT_EQ(stored(renderer), c.after) << c.request.slow_time_min;
        const ProcessingSettings& p = renderer.processingSettings;
        EXPECT_EQ(static_cast<int>(p.T_slow / p.T_fast), c.epochs);
        EXPECT_EQ(status.messages, (Messages{{"Updated Advanced Settings", "info"}}));
    }
}

// Values that no operation can use are refused whole: the status names the field and
// its bound, and nothing of the press is stored, also the fields that were fine.
TEST(UpdateAdvancedSettings, UnusableValuesAreRefusedAndNothingIsStored)
{
    const std::string kept = " Settings not updated.";
    struct Case {
        AdvancedRequest request;
        bool with_recording;  // 256 Hz
        std::string message;
    };
    const Case cases[] = {
        {{"10", "0", "50"}, false, "Fast Time (s) must be above 0 s."},
        {{"10", "-2.5", "50"}, false, "Fast Time (s) must be above 0 s."},
        {{"0.01", "2.5", "50"},
         false,
         "Slow Time (min) must hold at least one epoch of Fast Time (s): at least 0.0416667 min (2.5 s)."},
        {{"0", "2.5", "50"},
         false,
         "Slow Time (min) must hold at least one epoch of Fast Time (s): at least 0.0416667 min (2.5 s)."},
        {{"-5", "2.5", "50"},
         false,
         "Slow Time (min) must hold at least one epoch of Fast Time (s): at least 0.0416667 min (2.5 s)."},
        {{"1e307", "2.5", "50"}, false, "Slow Time (min) must be a finite number of minutes."},
        {{"10", "0.003", "50"},
         true,
         "Fast Time (s) must hold at least one sample at the recording's 256 Hz: at least 0.00390625 s."},
        {{"10", "2.5", "0"}, false, "Time Amplitude (uV) must be above 0 uV."},
        {{"10", "2.5", "-40"}, false, "Time Amplitude (uV) must be above 0 uV."},
        // The first bound missed is the one reported.
        {{"0", "0", "0"}, false, "Fast Time (s) must be above 0 s."},
    };
    for (const auto& c : cases) {
        RecordingBroadcaster status;
        DSADisplay renderer;
        if (c.with_recording) renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        const Stored before = stored(renderer);
        EXPECT_FALSE(update_advanced_settings(renderer, c.request)) << c.message;
        EXPECT_EQ(stored(renderer), before) << c.message;
        EXPECT_EQ(status.messages, (Messages{{c.message + kept, "error"}}));
    }

    // Without a recording the sample count is not known: an epoch of 0.003 s is stored,
    // and the operations check it when they run.
    RecordingBroadcaster status;
    DSADisplay renderer;
    renderer.broadcaster = &status;
    EXPECT_TRUE(update_advanced_settings(renderer, {"10", "0.003", "50"}));
    EXPECT_EQ(stored(renderer), (Stored{600, 0.003, 50}));
}

// All or nothing, as the README says: a field that is no number stores none of the
// press, also the fields before it (Slow 15 with Fast "x" stored 15 minutes, and later
// tables had 360 columns), and the status line names the field and what was typed.
TEST(UpdateAdvancedSettings, AFieldThatIsNoNumberStoresNothingAndSaysWhichField)
{
    struct Case {
        AdvancedRequest request;
        const char* message;
    };
    const Case cases[] = {
        {{"", "2", "50"}, "Slow Time (min): \"\" is not a number"},
        {{"15", "x", "50"}, "Fast Time (s): \"x\" is not a number"},
        {{"30", "2", "40uV"}, "Time Amplitude (uV): \"40uV\" is not a number"},
        {{"30", "inf", "50"}, "Fast Time (s): \"inf\" is not a finite number"},
        {{"0.01", "fast", "50"}, "Fast Time (s): \"fast\" is not a number"},
        {{"30", "0", "x"}, "Time Amplitude (uV): \"x\" is not a number"},
    };
    for (const auto& c : cases) expect_refused(c.request, std::string(c.message) + ". Settings not updated.");
}

// The upper bounds the code can hold: a window of more epochs than an int counts, more
// than a million minutes, an amplitude beyond a million uV.
TEST(UpdateAdvancedSettings, ValuesBeyondWhatTheCodeCanHoldAreRefused)
{
    struct Case {
        AdvancedRequest request;
        const char* message;
    };
    const Case cases[] = {
        {{"1e7", "2.5", "40"}, "Slow Time (min) must be at most 1000000 min."},
        {{"100000", "0.001", "40"},
         "Slow Time (min) must hold at most 1000000000 epochs of Fast Time (s): at most 16666.7 min."},
        {{"20", "2.5", "1e300"}, "Time Amplitude (uV) must be at most 1000000 uV."},
    };
    for (const auto& c : cases) expect_refused(c.request, std::string(c.message) + " Settings not updated.");
}

TEST(AdvancedRequest, InitialRequestIsFilledFromTheSettings)
{
    DSADisplay renderer;
    const AdvancedRequest defaults = initial_advanced_request(renderer);
    EXPECT_EQ(defaults.slow_time_min, "20.0");
    EXPECT_EQ(defaults.fast_time_s, "2.5");
    EXPECT_EQ(defaults.time_amplitude_uV, "40.0");

    // What the fields show reads back to what the settings hold.
    renderer.processingSettings.T_slow = 100;
    const AdvancedRequest odd = initial_advanced_request(renderer);
    update_advanced_settings(renderer, odd);
    EXPECT_EQ(renderer.processingSettings.T_slow, 100);
}

TEST(UpdateAdvancedSettings, SpectralEstimateIsStoredWithThePressOrNotAtAll)
{
    RecordingBroadcaster status;
    DSADisplay renderer;
    renderer.broadcaster = &status;
    EXPECT_EQ(initial_advanced_request(renderer).spectral_estimate, "Periodogram");
    renderer.processingSettings.spectral_estimate.nw = 3;  // not the menu's: kept
    EXPECT_TRUE(update_advanced_settings(renderer, {"10", "2.5", "40", "Multitaper"}));
    EXPECT_TRUE(renderer.processingSettings.spectral_estimate.is_multitaper());
    EXPECT_EQ(renderer.processingSettings.spectral_estimate.nw, 3);
    EXPECT_EQ(initial_advanced_request(renderer).spectral_estimate, "Multitaper");

    // Not a menu entry: nothing of the press is stored.
    EXPECT_FALSE(update_advanced_settings(renderer, {"5", "2.5", "40", "Welch"}));
    EXPECT_EQ(status.messages.back().first,
              "Spectral Estimate must be Periodogram or Multitaper, not 'Welch'. Settings not updated.");
    EXPECT_EQ(renderer.processingSettings.T_slow, 600);
    EXPECT_TRUE(renderer.processingSettings.spectral_estimate.is_multitaper());
}
