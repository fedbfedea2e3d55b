#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "spectral/SpectralEstimate.h"

// The kinds of artefact an epoch is checked for, one bit each in an epoch's flags.
enum class ArtefactKind : uint8_t { flat = 1, clipping = 2, amplitude = 4, muscle = 8 };
inline constexpr int kArtefactKinds = 4;
inline constexpr std::array<ArtefactKind, kArtefactKinds> kArtefactKindList = {
    ArtefactKind::flat, ArtefactKind::clipping, ArtefactKind::amplitude, ArtefactKind::muscle};
// "Flat", "Clipping", "Amplitude", "Muscle".
const char* artefact_kind_name(ArtefactKind kind);
inline bool has_artefact(uint8_t flags, ArtefactKind kind)
{
    return (flags & static_cast<uint8_t>(kind)) != 0;
}

// The thresholds. Deep burst suppression (a few tenths of a microvolt) must not read
// as a flat line, so the flat criterion sits well below it.
struct ArtefactCriteria {
    double flat_std_uV = 0.1;       // flat: the epoch's standard deviation below this
    double clipping_percent = 1.0;  // clipping: at least this share of samples at the digital limits
    double amplitude_uV = 200.0;    // amplitude: a sample beyond +- this
    double muscle_db = -8.0;        // muscle: 30-40 Hz power this far or less below the epoch's total
    double muscle_low_hz = 30.0;    // muscle band, lower edge included
    double muscle_high_hz = 40.0;   // upper edge included
    double total_low_hz = 0.5;      // the total runs from here to the Nyquist frequency
};

// The samples a channel takes at its file's digital minimum and maximum (mV), and one
// digital step: a sample within half a step of a limit is at it. Unknown limits
// (step 0) never count as clipping.
struct ClipLevels {
    double low_mV = 0;
    double high_mV = 0;
    double step_mV = 0;
};

// Why the criteria cannot be used, or an empty text: every threshold finite, shares 0
// to 100 %, the muscle band ascending.
std::string artefact_criteria_refusal(const ArtefactCriteria& criteria);

// The flags of one epoch. power: bins 0 .. n/2 of the epoch (natural order, as
// calc_epoch_power_bins gives them), df Hz apart. periodogram: power is |X_k|^2 of
// the plain transform, so the standard deviation is read from it (Parseval) rather
// than from a second pass over the samples.
uint8_t epoch_artefacts(std::span<const double> samples_mV, std::span<const double> power, double df,
                        const ClipLevels& clip, const ArtefactCriteria& criteria, bool periodogram = false);

// The flags of epochs first .. first + count - 1 of a channel (epochs of num_samples
// samples from its first sample); epochs outside the channel get none. Throws
// std::invalid_argument for criteria artefact_criteria_refusal refuses or an estimate
// the epoch cannot take.
std::vector<uint8_t> detect_artefacts(std::span<const double> channel_mV, double sampleRate,
                                      int64_t num_samples, int64_t first, int64_t count,
                                      const SpectralEstimate& estimate, const ClipLevels& clip,
                                      const ArtefactCriteria& criteria);
