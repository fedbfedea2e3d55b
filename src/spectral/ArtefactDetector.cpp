/*
 * Checks epochs of a channel for four kinds of artefact and returns one byte of flag bits per
 * epoch. detect_artefacts validates its input, computes each epoch's power bins into one reused
 * buffer and passes samples and power to epoch_artefacts. That function takes flatness, amplitude
 * and clipping from the epoch's extremes and variance, then muscle from the share of power in a
 * band. Samples are in millivolts and the amplitude thresholds in microvolts, so thresholds are
 * scaled before they are compared.
 */
#include "spectral/ArtefactDetector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "spectral/EpochSpectrum.h"

namespace {
constexpr double kMillivoltsPerMicrovolt = 1e-3;

// The sum of v[begin .. end), in four independent chains: a single chain waits on
// every addition, which over a spectrum's bins costs more than the trends' own work.
double sum_of(std::span<const double> v, size_t begin, size_t end)
{
    double a = 0, b = 0, c = 0, d = 0;
    size_t k = begin;
    for (; k + 4 <= end; k += 4) {
        a += v[k];
        b += v[k + 1];
        c += v[k + 2];
        d += v[k + 3];
    }
    // The up to three values left over join the first chain. When begin is at or past end neither
    // loop runs and the sum is 0.
    for (; k < end; ++k) a += v[k];
    return (a + b) + (c + d);
}
}  // namespace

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
    // Reached only by a value that is none of the four kinds, such as several flags cast to one
    // kind.
    return "";
}

std::string artefact_criteria_refusal(const ArtefactCriteria& c)
{
    // Finiteness is tested first because a NaN would slip through comparisons such as
    // c.total_low_hz < 0 below.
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
                        const ClipLevels& clip, const ArtefactCriteria& c, bool periodogram)
{
    uint8_t flags = 0;
    const size_t n = samples.size();
    // Has to precede samples[0], which an empty epoch does not have.
    if (n == 0) return flags;
    // One pass for the extremes (and, without a periodogram, the moments), four lanes
    // wide; the moments shifted by the first sample, so that an offset costs no
    // precision.
    const double shift = samples[0];
    double sum[4] = {0, 0, 0, 0}, squares[4] = {0, 0, 0, 0};
    double lo[4] = {shift, shift, shift, shift}, hi[4] = {shift, shift, shift, shift};
    // Shared by the block loops and the tail loop, which carries on where the blocks stopped.
    size_t i = 0;
    if (periodogram) {
        // Named lanes stay in registers, where an array's would not; four of each so
        // that no comparison waits on the one before.
        double lo0 = shift, lo1 = shift, lo2 = shift, lo3 = shift;
        double hi0 = shift, hi1 = shift, hi2 = shift, hi3 = shift;
        for (; i + 4 <= n; i += 4) {
            lo0 = std::min(lo0, samples[i]);
            hi0 = std::max(hi0, samples[i]);
            lo1 = std::min(lo1, samples[i + 1]);
            hi1 = std::max(hi1, samples[i + 1]);
            lo2 = std::min(lo2, samples[i + 2]);
            hi2 = std::max(hi2, samples[i + 2]);
            lo3 = std::min(lo3, samples[i + 3]);
            hi3 = std::max(hi3, samples[i + 3]);
        }
        lo[0] = lo0;
        lo[1] = lo1;
        lo[2] = lo2;
        lo[3] = lo3;
        hi[0] = hi0;
        hi[1] = hi1;
        hi[2] = hi2;
        hi[3] = hi3;
    } else {
        for (; i + 4 <= n; i += 4)
            for (int l = 0; l < 4; ++l) {
                const double x = samples[i + static_cast<size_t>(l)];
                const double d = x - shift;
                sum[l] += d;
                squares[l] += d * d;
                lo[l] = std::min(lo[l], x);
                hi[l] = std::max(hi[l], x);
            }
    }
    // Takes the up to three samples left over. With a periodogram the moments gathered here go
    // unused, since the variance then comes from the power.
    for (; i < n; ++i) {
        const double x = samples[i], d = x - shift;
        sum[0] += d;
        squares[0] += d * d;
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
    }
    const double min_x = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    const double max_x = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    const double count = static_cast<double>(n);
    double variance = 0;
    if (periodogram) {
        // Parseval: n^2 x variance is the power of every bin but 0 Hz; the positive
        // bins stand for their negative twins too, the Nyquist bin (even n) for itself.
        variance = 2 * sum_of(power, 1, power.size());
        if (n % 2 == 0 && power.size() > n / 2) variance -= power[n / 2];
        variance /= count * count;
    } else {
        const double total_sum = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        const double total_squares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
        // Rounding can push the difference just below 0; its square root would then be NaN and a
        // flat epoch would go unnoticed.
        variance = std::max(0.0, total_squares / count - (total_sum / count) * (total_sum / count));
    }

    if (std::sqrt(variance) < c.flat_std_uV * kMillivoltsPerMicrovolt)
        flags |= static_cast<uint8_t>(ArtefactKind::flat);
    const double amplitude = c.amplitude_uV * kMillivoltsPerMicrovolt;
    if (max_x > amplitude || min_x < -amplitude) flags |= static_cast<uint8_t>(ArtefactKind::amplitude);
    if (clip.step_mV > 0) {
        // With limits of -5 and 5 mV and a step of 0.01 mV, samples from 4.995 up or from -4.995
        // down are at a limit.
        const double top = clip.high_mV - clip.step_mV / 2, bottom = clip.low_mV + clip.step_mV / 2;
        // Most epochs come nowhere near the limits: count only when one is reached.
        if (max_x >= top || min_x <= bottom) {
            size_t at_limit = 0;
            // The bitwise | counts a sample once even if it meets both conditions, and needs no
            // branch.
            for (double x : samples) at_limit += (x >= top) | (x <= bottom);
            // Multiplied out instead of divided: at 1 % of 500 samples, 5 at the limit are enough
            // (500 >= 500) and 4 are not.
            if (static_cast<double>(at_limit) * 100.0 >= c.clipping_percent * count)
                flags |= static_cast<uint8_t>(ArtefactKind::clipping);
        }
    }

    // A flat epoch is therefore never flagged as muscle as well, and the divisions by df below
    // need it above 0.
    if (flags & static_cast<uint8_t>(ArtefactKind::flat) || !(df > 0)) return flags;
    // Bins by index: f = k df, the band's edges included, the total from its lower edge.
    const size_t bins = power.size();
    // The 1e-9 absorbs rounding in f / df: with bins 0.4 Hz apart, 30 Hz is bin 75, and a quotient
    // a hair above 75 must not move on to bin 76.
    const auto first_at_or_above = [&](double f) {
        return std::min(bins, static_cast<size_t>(std::max(0.0, std::ceil(f / df - 1e-9))));
    };
    // Gives one past the last bin, as sum_of expects: 40 Hz at 0.4 Hz spacing gives 101, so that
    // bin 100 is included.
    const auto last_at_or_below = [&](double f) {
        return std::min(bins, static_cast<size_t>(std::max(0.0, std::floor(f / df + 1e-9) + 1)));
    };
    const double total = sum_of(power, first_at_or_above(c.total_low_hz), bins);
    const size_t band_begin = first_at_or_above(c.muscle_low_hz);
    // If the spectrum ends below the band, or no bin falls inside it, begin and end meet and the
    // band's power is 0.
    const double band = sum_of(power, band_begin, std::max(band_begin, last_at_or_below(c.muscle_high_hz)));
    // Both powers must be above 0 for the logarithm to be defined. The default -8 dB is a band
    // share of about 16 % of the total.
    if (total > 0 && band > 0 && 10.0 * std::log10(band / total) > c.muscle_db)
        flags |= static_cast<uint8_t>(ArtefactKind::muscle);
    return flags;
}

std::vector<uint8_t> detect_artefacts(std::span<const double> channel, double sampleRate, int64_t n,
                                      int64_t first, int64_t count, const SpectralEstimate& estimate,
                                      const ClipLevels& clip, const ArtefactCriteria& criteria)
{
    if (const std::string why = artefact_criteria_refusal(criteria); !why.empty())
        throw std::invalid_argument(why);
    // Checked before n is used as a divisor below.
    if (n < 1) throw std::invalid_argument("An epoch needs at least one sample.");
    if (const std::string why = spectral_estimate_refusal(estimate, n); !why.empty())
        throw std::invalid_argument(why);
    // One entry per requested epoch, in order; a negative count gives an empty result.
    std::vector<uint8_t> flags(static_cast<size_t>(std::max<int64_t>(count, 0)), 0);
    const int bins = static_cast<int>(n / 2 + 1);
    const double df = sampleRate / static_cast<double>(n);
    std::vector<double> power(static_cast<size_t>(bins));
    // Whole epochs only: samples after the last full one are not examined.
    const int64_t epochs = static_cast<int64_t>(channel.size()) / n;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t e = first + i;
        // The entry keeps its 0, so that position i still stands for epoch first + i.
        if (e < 0 || e >= epochs) continue;
        const std::span<const double> samples(channel.data() + e * n, static_cast<size_t>(n));
        calc_epoch_power_bins(samples, bins, power.data(), estimate);
        // Multitaper power is not the plain |X_k|^2 that the Parseval step relies on, so the
        // variance then comes from the samples.
        flags[static_cast<size_t>(i)] =
            epoch_artefacts(samples, power, df, clip, criteria, !estimate.is_multitaper());
    }
    return flags;
}
