// "Update Settings" of the Advanced tab over its fields as typed.
#include <gtest/gtest.h>

#include <string>

#include "render/AdvancedRequest.h"
#include "render/DSADisplay.h"
#include "settings/FieldText.h"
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
std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << "{" << s.T_slow << ", " << s.T_fast << ", " << s.time_amplitude << "}";
}
}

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
        {{" 1e1 ", "+2", "-5"}, {600, 2, -5}, 300},   // a range is not checked here
        {{"0", "-1", "0"}, {0, -1, 0}, 0},
    };
    for (const auto& c : cases) {
        RecordingBroadcaster status;
        DSADisplay renderer;
        renderer.broadcaster = &status;
        update_advanced_settings(renderer, c.request);
        EXPECT_EQ(stored(renderer), c.after) << c.request.slow_time_min;
        const ProcessingSettings& p = renderer.processingSettings;
        EXPECT_EQ(static_cast<int>(p.T_slow / p.T_fast), c.epochs);
        EXPECT_EQ(status.messages, (Messages{{"Updated Advanced Settings", "info"}}));
    }
}

TEST(UpdateAdvancedSettings, AFieldThatIsNoNumberKeepsTheLaterValuesAndReportsNothing)
{
    struct Case {
        AdvancedRequest request;
        const char* label;
        Stored after;
    };
    const Case cases[] = {
        {{"", "2", "50"}, "Slow Time (min)", {1200, 2.5, 40}},
        {{"30", "fast", "50"}, "Fast Time (s)", {1800, 2.5, 40}},
        {{"30", "2", "40uV"}, "Time Amplitude (uV)", {1800, 2, 40}},
    };
    for (const auto& c : cases) {
        RecordingBroadcaster status;
        DSADisplay renderer;
        renderer.broadcaster = &status;
        try {
            update_advanced_settings(renderer, c.request);
            ADD_FAILURE() << c.label;
        } catch (const FieldError& e) {
            EXPECT_EQ(e.label(), c.label);
        }
        EXPECT_EQ(stored(renderer), c.after) << c.label;
        EXPECT_TRUE(status.messages.empty()) << c.label;
    }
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
