#pragma once
#include <optional>
#include <string>

#include "recording/FileJoin.h"
#include "spectral/SpectralEstimate.h"

class DSADisplay;

// A press of "Update Settings": the Advanced tab's three floating-point fields as the
// user typed them, and its "Spectral Estimate" menu.
struct AdvancedRequest {
    std::string slow_time_min;      // "Slow Time (min)", stored x 60 in T_slow (s)
    std::string fast_time_s;        // "Fast Time (s)", stored in T_fast
    std::string time_amplitude_uV;  // "Time Amplitude (uV)", stored in time_amplitude
    // "Periodogram" or "Multitaper", stored in spectral_estimate.estimator (its NW and
    // tapers stay as they are).
    std::string spectral_estimate = "Periodogram";
    // "Join by Clock", stored in file_join; a change reloads a loaded recording.
    bool join_by_clock = false;
};

// The menu text of an estimator, and back (std::invalid_argument for another text).
std::string spectral_estimate_text(SpectralEstimator estimator);
SpectralEstimator spectral_estimator_of(const std::string& menu_text);

// The tab as it is built: T_slow / 60, T_fast and time_amplitude from the settings.
AdvancedRequest initial_advanced_request(const DSADisplay& renderer);

// The three values of a press, in the settings' units.
struct AdvancedValues {
    double T_slow;          // s
    double T_fast;          // s
    double time_amplitude;  // uV
    SpectralEstimator estimator = SpectralEstimator::periodogram;
    FileJoin file_join = FileJoin::end_to_end;
};

// The upper bounds of the three fields: what the code can hold (the animation's
// window counts its epochs in an int and keeps a column per epoch).
inline constexpr double kMaxSlowTimeMin = 1e6;
inline constexpr double kMaxSlowTimeEpochs = 1e9;
inline constexpr double kMaxTimeAmplitudeUV = 1e6;

// Why no operation could work with `values`, as the status line tells it, or none.
// The bounds, checked in this order: T_slow finite and at most kMaxSlowTimeMin; T_fast
// above 0; T_slow at least T_fast (one epoch); with a recording of `sample_rate_hz`, an
// epoch of at least one sample; T_slow at most kMaxSlowTimeEpochs epochs; time_amplitude above 0 and at most
// kMaxTimeAmplitudeUV; with a recording, an epoch the estimate (the estimator with `estimate`'s NW and
// tapers) can take.
std::optional<std::string> advanced_settings_refusal(const AdvancedValues& values,
                                                     std::optional<double> sample_rate_hz,
                                                     const SpectralEstimate& estimate = {});

// Reads the three fields in that order and the menu, checks the values against the bounds above
// (the sample rate of the loaded recording, when there is one), stores them and reports
// "Updated Advanced Settings" (info), then, when "Join by Clock" changed and a
// recording is loaded, loads its files again joined the new way; returns true. A press that is refused,
// whatever the cause, stores nothing (all or nothing, as the README says) and reports why (error), naming the
// field: a value that misses a bound with the bound, a field that is no number as FieldError::status_text
// tells it (`Fast Time (s): "x" is not a number`), each followed by " Settings not updated."; returns false.
bool update_advanced_settings(DSADisplay& renderer, const AdvancedRequest& request);
