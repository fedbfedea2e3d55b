/*
 * Moves the Advanced tab's values between the renderer's settings and the text the user sees, and
 * decides whether a press can be used. An update starts from a copy of the current settings, reads
 * the fields and the menu into it, checks the copy as a whole, and only then writes it back. Each
 * refusal leaves before that write, which is how a press stays all or nothing.
 */
#include "render/AdvancedRequest.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "files/NumberText.h"
#include "render/DSADisplay.h"
#include "render/RequestBounds.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

namespace {
// Six significant digits: enough to tell the user a bound, short enough to read.
std::string shown(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

AdvancedValues current_values(const DSADisplay& renderer)
{
    // The values are given by position, so their order must follow the members of AdvancedValues.
    return {renderer.processingSettings.T_slow, renderer.processingSettings.T_fast,
            renderer.graphicsSettings.timeDomainParameters.time_amplitude,
            renderer.processingSettings.spectral_estimate.estimator, renderer.processingSettings.file_join};
}

// Checks nothing itself; update_advanced_settings calls it only once the values have passed
// refusal_of.
void store(DSADisplay& renderer, const AdvancedValues& values)
{
    renderer.processingSettings.T_slow = values.T_slow;
    renderer.processingSettings.T_fast = values.T_fast;
    renderer.graphicsSettings.timeDomainParameters.time_amplitude = values.time_amplitude;
    renderer.processingSettings.spectral_estimate.estimator = values.estimator;
    renderer.processingSettings.file_join = values.file_join;
}

std::optional<double> loaded_rate(const DSADisplay& renderer)
{
    // Without a recording there is no rate, and the checks that depend on one are left out.
    if (!renderer.eegData) return std::nullopt;
    return renderer.eegData->channel_rate_hz(renderer.processingSettings.channel_number);
}

std::optional<std::string> refusal_of(const DSADisplay& renderer, const AdvancedValues& values)
{
    // The stored estimate supplies the settings that the tab does not offer; its estimator is
    // replaced by the chosen one during the check.
    return advanced_settings_refusal(values, loaded_rate(renderer),
                                     renderer.processingSettings.spectral_estimate);
}
}  // namespace

std::string spectral_estimate_text(SpectralEstimator estimator)
{
    return std::string(estimator == SpectralEstimator::multitaper ? kMultitaperText : kPeriodogramText);
}

SpectralEstimator spectral_estimator_of(const std::string& menu_text)
{
    // The text must match exactly, as spectral_estimate_text writes it, for the two functions to
    // undo each other.
    if (menu_text == kPeriodogramText) return SpectralEstimator::periodogram;
    if (menu_text == kMultitaperText) return SpectralEstimator::multitaper;
    throw std::invalid_argument(std::string(kSpectralEstimateLabel) + " must be " +
                                std::string(kPeriodogramText) + " or " + std::string(kMultitaperText) +
                                ", not '" + menu_text + "'.");
}

AdvancedRequest initial_advanced_request(const DSADisplay& renderer)
{
    // The division by 60 undoes the multiplication in update_advanced_settings, so an untouched
    // field shows the minutes that were stored.
    return {number_text(renderer.processingSettings.T_slow / 60),
            number_text(renderer.processingSettings.T_fast),
            number_text(renderer.graphicsSettings.timeDomainParameters.time_amplitude),
            spectral_estimate_text(renderer.processingSettings.spectral_estimate.estimator),
            renderer.processingSettings.file_join == FileJoin::clock};
}

std::optional<std::string> advanced_settings_refusal(const AdvancedValues& values,
                                                     std::optional<double> sample_rate_hz,
                                                     const SpectralEstimate& estimate)
{
    const std::string slow(kSlowTimeLabel), fast(kFastTimeLabel), amplitude(kTimeAmplitudeLabel);
    // The fields read only finite numbers; minutes times 60 can still overflow.
    if (!std::isfinite(values.T_slow)) return slow + " must be a finite number of minutes.";
    // The bounds are written as negated comparisons, so that NaN, for which a comparison such as
    // <= is false, is refused as well.
    if (!(values.T_slow <= kMaxSlowTimeMin * 60))
        return slow + " must be at most " + bound_text(kMaxSlowTimeMin) + " min.";
    // Must come before the epoch count below, which divides by T_fast.
    if (!(values.T_fast > 0)) return fast + " must be above 0 s.";
    // The bound is shown in the field's minutes and in seconds: a T_fast of 30 s gives "0.5 min
    // (30 s)".
    if (!(values.T_slow >= values.T_fast))
        return slow + " must hold at least one epoch of " + fast + ": at least " + shown(values.T_fast / 60) +
               " min (" + shown(values.T_fast) + " s).";
    // At 200 Hz a T_fast of 0.004 s holds 0.8 samples and is refused; the message names 1 / 200 =
    // 0.005 s.
    if (sample_rate_hz && !(*sample_rate_hz * values.T_fast >= 1))
        return fast + " must hold at least one sample at the recording's " + shown(*sample_rate_hz) +
               " Hz: at least " + shown(1 / *sample_rate_hz) + " s.";
    // With a T_fast of 0.001 s the limit is 1e9 x 0.001 / 60, shown as 16666.7 min.
    if (!(values.T_slow / values.T_fast <= kMaxSlowTimeEpochs))
        return slow + " must hold at most " + bound_text(kMaxSlowTimeEpochs) + " epochs of " + fast +
               ": at most " + shown(kMaxSlowTimeEpochs * values.T_fast / 60) + " min.";
    if (!(values.time_amplitude > 0)) return amplitude + " must be above 0 uV.";
    if (!(values.time_amplitude <= kMaxTimeAmplitudeUV))
        return amplitude + " must be at most " + bound_text(kMaxTimeAmplitudeUV) + " uV.";
    if (sample_rate_hz) {
        SpectralEstimate chosen = estimate;
        chosen.estimator = values.estimator;
        // The sample check above has made sure that this is at least 1.
        const auto n = static_cast<long long>(std::floor(*sample_rate_hz * values.T_fast));
        // An empty answer means that the estimate can work with epochs of n samples.
        if (const std::string why = spectral_estimate_refusal(chosen, n); !why.empty())
            return std::string(kSpectralEstimateLabel) + ": " + why;
    }
    return std::nullopt;
}

bool update_advanced_settings(DSADisplay& renderer, const AdvancedRequest& request)
{
    // Read into a copy; the settings change only when the press's values can be used.
    AdvancedValues values = current_values(renderer);
    try {
        // The fields are read in order and the first that fails ends the reading, so one message
        // names one field. T_slow is turned into seconds here, before the bounds are checked.
        values.T_slow = read_real_field(kSlowTimeLabel, request.slow_time_min) * 60;
        values.T_fast = read_real_field(kFastTimeLabel, request.fast_time_s);
        values.time_amplitude = read_real_field(kTimeAmplitudeLabel, request.time_amplitude_uV);
    } catch (const FieldError& e) {
        // All or nothing: a field that is no number stores none of the press.
        renderer.external_broadcast(e.status_text() + ". Settings not updated.", "error");
        return false;
    }
    // A menu gives only its entries; another text (a caller's mistake) stores nothing.
    try {
        values.estimator = spectral_estimator_of(request.spectral_estimate);
    } catch (const std::invalid_argument& e) {
        renderer.external_broadcast(std::string(e.what()) + " Settings not updated.", "error");
        return false;
    }
    // The values are judged together, since some bounds tie one field to another: a new T_fast can
    // rule out a T_slow that was not touched.
    if (const auto refusal = refusal_of(renderer, values)) {
        renderer.external_broadcast(*refusal + " Settings not updated.", "error");
        return false;
    }
    values.file_join = request.join_by_clock ? FileJoin::clock : FileJoin::end_to_end;
    // Must be worked out before store, which overwrites the old file_join it compares with.
    const bool rejoin = values.file_join != renderer.processingSettings.file_join && renderer.eegData;
    store(renderer, values);
    renderer.external_broadcast("Updated Advanced Settings", "info");
    // Comes after store, so that the reload runs with the new join setting in place. The update
    // has been reported by then, and the result is true whatever the load reports.
    if (rejoin) renderer.load_eeg_data(EEGArray::FileList(renderer.loaded_files));
    return true;
}
