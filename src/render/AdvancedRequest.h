#pragma once
#include <string>

class DSADisplay;

// A press of "Update Settings": the Advanced tab's three floating-point fields as the
// user typed them.
struct AdvancedRequest {
    std::string slow_time_min;     // "Slow Time (min)", stored x 60 in T_slow (s)
    std::string fast_time_s;       // "Fast Time (s)", stored in T_fast
    std::string time_amplitude_uV; // "Time Amplitude (uV)", stored in time_amplitude
};

// The tab as it is built: T_slow / 60, T_fast and time_amplitude from the settings.
AdvancedRequest initial_advanced_request(const DSADisplay& renderer);

// Reads and stores the three fields in that order, then reports "Updated Advanced
// Settings" (info). The values are stored as read, with no check of their range. A
// field that is no number throws FieldError: the fields before it stay stored, the
// later ones keep their values, and nothing is reported.
void update_advanced_settings(DSADisplay& renderer, const AdvancedRequest& request);
