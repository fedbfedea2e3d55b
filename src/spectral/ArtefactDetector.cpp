#include "spectral/ArtefactDetector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "spectral/EpochSpectrum.h"

namespace {
constexpr double kMillivoltsPerMicrovolt = 1e-3;
}

const char* artefact_kind_name(ArtefactKind kind)
{
    switch (kind) {
    case ArtefactKind::flat:
        return "Flat";
    case ArtefactKind::clipping:
        return "Clipping";
    case ArtefactKind::amplitude:
        return "Amplitude";
    case ArtefactKind::muscle:
        return "Muscle";
    }
    return "";
}

std::string artefact_criteria_refusal(const ArtefactCriteria& c)
{
    for (double v : {c.flat_std_uV, c.clipping_percent, c.amplitude_uV, c.muscle_db, c.muscle_low_hz,
                     c.muscle_high_hz, c.total_low_hz})
        if (!std::isfinite(v)) return "Artefact thresholds must be finite numbers.";
    if (c.flat_std_uV < 0 || c.amplitude_uV < 0) return "Artefact amplitudes must be at least 0 uV.";
    if (!(c.clipping_percent > 0 && c.clipping_percent <= 100))
        return "The clipping share must be above 0 and at most 100 %.";
    if (!(c.muscle_low_hz >= 0 && c.muscle_high_hz > c.muscle_low_hz))
        return "The muscle band must run upward from at least 0 Hz.";
    if (c.total_low_hz < 0) return "The total's lower edge must be at least 0 Hz.";
    return {};
}

uint8_t epoch_artefacts(std::span<const double> samples, std::span<const double> power, double df,
                        const ClipLevels& clip, const ArtefactCriteria& c)
{
    uint8_t flags = 0;
    if (samples.empty()) return flags;
    const double amplitude = c.amplitude_uV * kMillivoltsPerMicrovolt;
    const double half_step = clip.step_mV / 2;
    double sum = 0;
    int64_t at_limit = 0;
    bool beyond = false;
    for (double x : samples) {
        sum += x;
        beyond |= std::abs(x) > amplitude;
        if (clip.step_mV > 0 && (x >= clip.high_mV - half_step || x <= clip.low_mV + half_step)) ++at_limit;
    }
    const double mean = sum / static_cast<double>(samples.size());
    double squares = 0;
    for (double x : samples) squares += (x - mean) * (x - mean);
    const double std_mV = std::sqrt(squares / static_cast<double>(samples.size()));
    if (std_mV < c.flat_std_uV * kMillivoltsPerMicrovolt) flags |= static_cast<uint8_t>(ArtefactKind::flat);
    if (static_cast<double>(at_limit) * 100.0 >= c.clipping_percent * static_cast<double>(samples.size()))
        flags |= static_cast<uint8_t>(ArtefactKind::clipping);
    if (beyond) flags |= static_cast<uint8_t>(ArtefactKind::amplitude);

    double band = 0, total = 0;
    for (size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * df;
        if (f >= c.total_low_hz) total += power[k];
        if (f >= c.muscle_low_hz && f <= c.muscle_high_hz) band += power[k];
    }
    // A flat epoch has no meaningful share; an epoch without power has none at all.
    if (total > 0 && band > 0 && !(flags & static_cast<uint8_t>(ArtefactKind::flat)) &&
        10.0 * std::log10(band / total) > c.muscle_db)
        flags |= static_cast<uint8_t>(ArtefactKind::muscle);
    return flags;
}

std::vector<uint8_t> detect_artefacts(std::span<const double> channel, double sampleRate, int64_t n,
                                      int64_t first, int64_t count, const SpectralEstimate& estimate,
                                      const ClipLevels& clip, const ArtefactCriteria& criteria)
{
    if (const std::string why = artefact_criteria_refusal(criteria); !why.empty())
        throw std::invalid_argument(why);
    if (n < 1) throw std::invalid_argument("An epoch needs at least one sample.");
    if (const std::string why = spectral_estimate_refusal(estimate, n); !why.empty())
        throw std::invalid_argument(why);
    std::vector<uint8_t> flags(static_cast<size_t>(std::max<int64_t>(count, 0)), 0);
    const int bins = static_cast<int>(n / 2 + 1);
    const double df = sampleRate / static_cast<double>(n);
    std::vector<double> power(static_cast<size_t>(bins));
    const int64_t epochs = static_cast<int64_t>(channel.size()) / n;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t e = first + i;
        if (e < 0 || e >= epochs) continue;
        const std::span<const double> samples(channel.data() + e * n, static_cast<size_t>(n));
        calc_epoch_power_bins(samples, bins, power.data(), estimate);
        flags[static_cast<size_t>(i)] = epoch_artefacts(samples, power, df, clip, criteria);
    }
    return flags;
}
