/*
 * Computes the trends of each epoch (spectral edges, peak, band powers, burst suppression) while
 * reading a source's channels once, front to back. For each epoch all channels are read and fed to
 * their burst detectors, then transformed, and their powers are averaged before any trend is
 * derived. The samples past the last common epoch go to the detectors alone. Burst ratios are
 * filled in by a last loop, once every detector has finished.
 */
#include "spectral/TrendTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "report/ProgressSink.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/FrequencyConventions.h"
#include "spectral/SpectralEdge.h"

namespace {

// Strict ascent lets the band search in compute_source_trend_table settle on a single band for a
// frequency.
void check_edges(const std::array<double, kTrendBands>& edges)
{
    for (int b = 0; b < kTrendBands; ++b) {
        const double e = edges[static_cast<std::size_t>(b)];
        if (!std::isfinite(e) || e < 0 || (b > 0 && !(e > edges[static_cast<std::size_t>(b - 1)])))
            throw std::invalid_argument("Band edges must be finite, at least 0 Hz and ascending.");
    }
}

std::optional<double> db_of_power(double power)
{
    // Written as a negation so that a NaN also yields no value. A power of 100 gives 20 dB.
    if (!(power > 0)) return std::nullopt;
    return 10.0 * std::log10(power);
}

}  // namespace

TrendTable compute_trend_table(std::span<const double> channel_mV, double sampleRate,
                               const TrendOptions& options, const ProgressSink* progress)
{
    return compute_source_trend_table({{channel_mV}, {}}, sampleRate, options, {}, progress);
}

TrendTable compute_source_trend_table(const TrendSource& source, double sampleRate,
                                      const TrendOptions& options, const TrendArtefacts& artefacts,
                                      const ProgressSink* progress)
{
    check_edges(options.band_edges_hz);
    if (source.channels_mV.empty()) throw std::invalid_argument("A trend source needs a channel.");
    if (artefacts.detect)
        if (const std::string why = artefact_criteria_refusal(artefacts.criteria); !why.empty())
            throw std::invalid_argument(why);
    const EpochGrid grid = EpochGrid::make(sampleRate, options.T_fast, options.max_plot_frequency);
    const int64_t n = grid.num_samples;
    // Needs the epoch length in samples, so it has to follow the making of the grid.
    if (const std::string why = spectral_estimate_refusal(options.estimate, n); !why.empty())
        throw std::invalid_argument(why);
    const int P = grid.num_frequency_points;
    const size_t channel_count = source.channels_mV.size();
    // Built as the channels are read; a ratio is known once the whole channel is.
    std::vector<BurstSuppression> bursts;
    int64_t shortest = source.channels_mV[0].length;
    for (const auto& ch : source.channels_mV) {
        bursts.emplace_back(sampleRate, options.burst);
        shortest = std::min(shortest, ch.length);
    }

    TrendTable table;
    table.options = options;
    table.f_top = P > 0 ? grid.f_top() : 0.0;
    table.artefact_columns = artefacts.detect;

    // Band of each displayed bin, -1 below the first edge.
    std::vector<int> band_of(static_cast<std::size_t>(P), -1);
    for (int k = 0; k < P; ++k) {
        const double f = grid.frequency_of(k);
        // Searching from the top finds the highest edge not above f: with edges starting 1, 4, 8,
        // bins at 4 Hz and 5 Hz both fall in band 1. The last band has no upper edge of its own.
        for (int b = kTrendBands - 1; b >= 0; --b)
            if (f >= options.band_edges_hz[static_cast<std::size_t>(b)]) {
                band_of[static_cast<std::size_t>(k)] = b;
                break;
            }
    }
    std::array<bool, kTrendBands> band_has_bins{};
    for (int b : band_of)
        if (b >= 0) band_has_bins[static_cast<std::size_t>(b)] = true;

    // The shortest channel sets the number of rows, as a row needs a whole epoch of each channel:
    // 2500 samples at n = 1000 give 2.
    const int64_t epochs = shortest / n;
    table.rows.resize(static_cast<std::size_t>(epochs));
    std::vector<double> power(static_cast<std::size_t>(P)), magnitude(static_cast<std::size_t>(P));
    // With artefacts, every non-negative bin: the muscle criterion reads above 40 Hz,
    // and the transform is the one the trends need anyway.
    const int bins = artefacts.detect ? static_cast<int>(n / 2 + 1) : P;
    std::vector<double> channel_power(static_cast<std::size_t>(bins));
    const double df = grid.df;
    // Frequencies as the DSA table labels its rows: 13.2, not k x df's 13.200000000000001.
    const auto label_of = [&](int k) { return csv_row_frequency(k, sampleRate, n); };
    // Each channel's current epoch: the channels are read one epoch at a time.
    std::vector<std::vector<double>> epoch_of(channel_count,
                                              std::vector<double>(static_cast<std::size_t>(n)));
    for (int64_t e = 0; e < epochs; ++e) {
        throw_if_cancelled(progress);
        for (size_t c = 0; c < channel_count; ++c) {
            // The reads come before every `continue` below, so an epoch that is skipped or masked
            // still reaches the burst detectors and the channels stay in step.
            source.channels_mV[c].read_next(epoch_of[c]);
            bursts[c].add(epoch_of[c]);
        }
        TrendRow& row = table.rows[static_cast<std::size_t>(e)];
        // Taken from the sample index, so rounding does not build up over the epochs: e = 3 with n
        // = 1000 at 250 Hz is 12 s.
        row.time_s = static_cast<double>(e * n) / sampleRate;
        if (P == 0 && !artefacts.detect) continue;

        for (size_t c = 0; c < channel_count; ++c) {
            const std::span<const double> samples = epoch_of[c];
            // A single channel whose bins are just the displayed ones is written straight into
            // power and skips the summing below.
            double* into = channel_count == 1 && bins == P ? power.data() : channel_power.data();
            calc_epoch_power_bins(samples, bins, into, options.estimate);
            if (artefacts.detect) {
                const ClipLevels clip = c < source.clip_levels.size() ? source.clip_levels[c] : ClipLevels{};
                // Flags gather over the channels, so an artefact in one of them marks the whole
                // row.
                row.artefacts |=
                    epoch_artefacts(samples, std::span<const double>(into, static_cast<size_t>(bins)), df,
                                    clip, artefacts.criteria, !options.estimate.is_multitaper());
            }
            if (into == power.data()) continue;
            for (int k = 0; k < P; ++k) {
                const double p = channel_power[static_cast<std::size_t>(k)];
                // The first channel overwrites what the previous epoch left in power; later
                // channels add to it.
                power[static_cast<std::size_t>(k)] = c == 0 ? p : power[static_cast<std::size_t>(k)] + p;
            }
        }
        if (P == 0) continue;
        // Averaging powers rather than samples keeps channels of opposite phase from cancelling.
        if (channel_count > 1)
            for (double& p : power) p /= static_cast<double>(channel_count);
        // A masked row keeps its time and flags but gets no spectral trends; its burst ratio is
        // still set at the end.
        if (artefacts.mask && row.artefacts) continue;
        // The spectral edges sum magnitudes, while the bands and the peak below use power.
        for (int k = 0; k < P; ++k)
            magnitude[static_cast<std::size_t>(k)] = std::sqrt(power[static_cast<std::size_t>(k)]);

        const auto sef = [&](double percent) -> std::optional<double> {
            const auto bin = spectral_edge_bin(magnitude, percent);
            if (!bin) return std::nullopt;
            return label_of(*bin);
        };
        row.sef50_hz = sef(50);
        row.sef_hz = sef(options.sefPercent);
        row.sef95_hz = sef(95);

        std::array<double, kTrendBands> band{};
        double total = 0;
        int peak = -1;
        for (int k = 0; k < P; ++k) {
            const int b = band_of[static_cast<std::size_t>(k)];
            // Bins below the first edge stay out of the total, the shares and the peak, though the
            // spectral edges above count them.
            if (b < 0) continue;
            const double p = power[static_cast<std::size_t>(k)];
            band[static_cast<std::size_t>(b)] += p;
            total += p;
            // The strict comparison keeps the lowest bin of a tie.
            if (peak < 0 || p > power[static_cast<std::size_t>(peak)]) peak = k;
        }
        row.total_db = db_of_power(total);
        if (!row.total_db) continue;  // no power: no peak and no shares either
        // A positive total means that some bin lay in a band, so peak is no longer -1 here.
        row.peak_hz = label_of(peak);
        for (int b = 0; b < kTrendBands; ++b) {
            // A band too narrow to hold a bin keeps its initial values, unlike one whose bins have
            // no power, which gets a share of 0.
            if (!band_has_bins[static_cast<std::size_t>(b)]) continue;
            row.band_db[static_cast<std::size_t>(b)] = db_of_power(band[static_cast<std::size_t>(b)]);
            // Shares are of linear power, not dB: powers 3 and 1 give 0.75 and 0.25.
            row.band_fraction[static_cast<std::size_t>(b)] = band[static_cast<std::size_t>(b)] / total;
        }
    }

    // The samples after the last whole epoch end the stretches that run into them.
    for (size_t c = 0; c < channel_count; ++c) {
        // The rest can exceed one epoch when this channel outlasts the shortest. With n = 1000 and
        // lengths 2500 and 4200, the second channel has 2200 samples left, read as 1000, 1000 and
        // 200.
        for (int64_t left = source.channels_mV[c].length - epochs * n; left > 0;) {
            const std::span<double> part(epoch_of[c].data(), static_cast<std::size_t>(std::min(left, n)));
            source.channels_mV[c].read_next(part);
            bursts[c].add(part);
            left -= static_cast<int64_t>(part.size());
        }
        bursts[c].finish();
    }
    for (int64_t e = 0; e < epochs; ++e) {
        TrendRow& row = table.rows[static_cast<std::size_t>(e)];
        if (channel_count == 1) {
            // The position passed is the epoch's end, one past its last sample.
            row.bsr_percent = bursts[0].ratio_percent((e + 1) * n);
        } else {
            const auto a = bursts[0].ratio_percent((e + 1) * n), b = bursts[1].ratio_percent((e + 1) * n);
            // Without a ratio from both channels the row gets none, rather than the value of one
            // side.
            if (a && b) row.bsr_percent = (*a + *b) / 2;
        }
    }
    return table;
}
