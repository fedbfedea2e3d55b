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
    if (!(power > 0)) return std::nullopt;
    return 10.0 * std::log10(power);
}

}  // namespace

TrendTable compute_trend_table(std::span<const double> channel_mV, double sampleRate,
                               const TrendOptions& options, const ProgressSink* progress)
{
    return compute_trend_table([channel_mV](const auto& take) { take(channel_mV); }, sampleRate, options,
                               progress);
}

TrendTable compute_trend_table(const SampleBlocks& blocks, double sampleRate, const TrendOptions& options,
                               const ProgressSink* progress)
{
    check_edges(options.band_edges_hz);
    const EpochGrid grid = EpochGrid::make(sampleRate, options.T_fast, options.max_plot_frequency);
    const int64_t n = grid.num_samples;
    if (const std::string why = spectral_estimate_refusal(options.estimate, n); !why.empty())
        throw std::invalid_argument(why);
    const int P = grid.num_frequency_points;
    BurstSuppression burst(sampleRate, options.burst);
    TrendTable table;
    table.options = options;
    table.f_top = P > 0 ? grid.f_top() : 0.0;

    // Band of each displayed bin, -1 below the first edge.
    std::vector<int> band_of(static_cast<std::size_t>(P), -1);
    for (int k = 0; k < P; ++k) {
        const double f = grid.frequency_of(k);
        for (int b = kTrendBands - 1; b >= 0; --b)
            if (f >= options.band_edges_hz[static_cast<std::size_t>(b)]) {
                band_of[static_cast<std::size_t>(k)] = b;
                break;
            }
    }
    std::array<bool, kTrendBands> band_has_bins{};
    for (int b : band_of)
        if (b >= 0) band_has_bins[static_cast<std::size_t>(b)] = true;

    std::vector<double> power(static_cast<std::size_t>(P)), magnitude(static_cast<std::size_t>(P));
    // Frequencies as the DSA table labels its rows: 13.2, not k x df's 13.200000000000001.
    const auto label_of = [&](int k) { return csv_row_frequency(k, sampleRate, n); };
    const auto add_epoch = [&](int64_t e, std::span<const double> samples) {
        throw_if_cancelled(progress);
        TrendRow& row = table.rows.emplace_back();
        row.time_s = static_cast<double>(e * n) / sampleRate;
        if (P == 0) return;

        calc_epoch_power_bins(samples, P, power.data(), options.estimate);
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
            if (b < 0) continue;
            const double p = power[static_cast<std::size_t>(k)];
            band[static_cast<std::size_t>(b)] += p;
            total += p;
            if (peak < 0 || p > power[static_cast<std::size_t>(peak)]) peak = k;
        }
        row.total_db = db_of_power(total);
        if (!row.total_db) return;  // no power: no peak and no shares either
        row.peak_hz = label_of(peak);
        for (int b = 0; b < kTrendBands; ++b) {
            if (!band_has_bins[static_cast<std::size_t>(b)]) continue;
            row.band_db[static_cast<std::size_t>(b)] = db_of_power(band[static_cast<std::size_t>(b)]);
            row.band_fraction[static_cast<std::size_t>(b)] = band[static_cast<std::size_t>(b)] / total;
        }
    };

    // Epochs inside a block are read where they lie; one that a block boundary cuts is
    // put together in `carry`.
    std::vector<double> carry;
    carry.reserve(static_cast<std::size_t>(n));
    int64_t e = 0;
    blocks([&](std::span<const double> block) {
        burst.add(block);
        while (!block.empty()) {
            if (carry.empty() && static_cast<int64_t>(block.size()) >= n) {
                add_epoch(e++, block.first(static_cast<std::size_t>(n)));
                block = block.subspan(static_cast<std::size_t>(n));
                continue;
            }
            const auto k = std::min(block.size(), static_cast<std::size_t>(n) - carry.size());
            carry.insert(carry.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(k));
            block = block.subspan(k);
            if (static_cast<int64_t>(carry.size()) == n) {
                add_epoch(e++, carry);
                carry.clear();
            }
        }
    });
    // A ratio needs the stretches that end after its window: known once all are read.
    burst.finish();
    for (int64_t r = 0; r < e; ++r)
        table.rows[static_cast<std::size_t>(r)].bsr_percent = burst.ratio_percent((r + 1) * n);
    return table;
}
