#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spectral/ArtefactDetector.h"
#include "spectral/BurstSuppression.h"
#include "spectral/SpectralEstimate.h"

class ProgressSink;

// Numbers per epoch for statistics: one row per whole epoch of a channel.
inline constexpr int kTrendBands = 5;
inline constexpr std::array<const char*, kTrendBands> kTrendBandNames = {"Delta", "Theta", "Alpha", "Beta",
                                                                         "Gamma"};

struct TrendOptions {
    double T_fast = 2.5;             // s, one epoch
    double max_plot_frequency = 40;  // Hz; the displayed bins 0 .. this are analysed
    int sefPercent = 80;             // the SEF column between SEF50 and SEF95
    SpectralEstimate estimate;
    // Lower edges of delta, theta, alpha, beta, gamma (Hz, ascending). Band b holds the
    // bins with edge[b] <= f < edge[b + 1]; gamma runs up to the top displayed bin,
    // included. The total is the sum of the five: edge[0] up to the top bin.
    std::array<double, kTrendBands> band_edges_hz = {0.5, 4, 8, 12, 30};
    BurstSuppressionCriteria burst;
};

// One epoch. No value where the epoch has none: SEFs, peak, total and fractions of an
// epoch without power, the dB of a band without power or without bins, the BSR before
// a whole window has passed.
struct TrendRow {
    double time_s = 0;  // the epoch's start, s from the first sample
    std::optional<double> sef50_hz, sef_hz, sef95_hz;
    std::optional<double> peak_hz;   // bin of most power from edge[0] up
    std::optional<double> total_db;  // 10 log10 of the summed bin powers
    std::array<std::optional<double>, kTrendBands> band_db{}, band_fraction{};
    std::optional<double> bsr_percent;
    uint8_t artefacts = 0;  // ArtefactKind bits, when the table detects them
};

struct TrendTable {
    TrendOptions options;
    double f_top = 0;               // Hz, the top displayed bin: gamma's upper edge
    bool artefact_columns = false;  // rows carry artefact flags
    std::vector<TrendRow> rows;
};

// Artefact detection over the table's epochs (off by default). With mask, a flagged
// epoch has no spectral value (SEFs, peak, total, bands, fractions); its BSR stays.
struct TrendArtefacts {
    bool detect = false;
    bool mask = false;
    ArtefactCriteria criteria;
};

// One side of a bilateral table: one channel, or two whose bin powers are averaged
// (their BSR is the mean of the two channels' ratios), each with its clip levels.
// One channel of a trend source, read once in order from its first sample.
struct TrendChannel {
    int64_t length = 0;  // samples
    // Fills its span with the samples that follow (mV); never asked past `length`.
    std::function<void(std::span<double>)> read_next;

    TrendChannel(int64_t length_samples, std::function<void(std::span<double>)> reader)
        : length(length_samples), read_next(std::move(reader))
    {
    }
    // Samples in memory, which must outlive the table's computation.
    TrendChannel(std::span<const double> samples_mV)
        : length(static_cast<int64_t>(samples_mV.size())),
          read_next([samples_mV, at = size_t{0}](std::span<double> out) mutable {
              std::copy_n(samples_mV.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
              at += out.size();
          })
    {
    }
    TrendChannel(const std::vector<double>& samples_mV) : TrendChannel(std::span<const double>(samples_mV)) {}
};

struct TrendSource {
    std::vector<TrendChannel> channels_mV;
    std::vector<ClipLevels> clip_levels;  // one per channel, or none (unknown limits)
};

// The table of every whole epoch of `channel_mV` (the samples after the last whole
// epoch are not analysed). Bin powers are those of the DSA (calc_epoch_power_bins with
// the estimate), so a bin's 10 log10 power is its DSA value; the SEFs are the DSA's
// rule (spectral_edge_frequency: magnitudes, not powers) at 50, sefPercent and 95 %;
// they and the peak are written as the DSA table's row labels (csv_row_frequency).
// The BSR covers the burst.window_s seconds that end with the epoch. Throws
// std::invalid_argument for an epoch without samples, an estimate the epoch cannot
// take, band edges that are not finite, at least 0 and ascending, or bad criteria.
// `progress`, when given, is asked between epochs whether to stop (OperationCancelled).
TrendTable compute_trend_table(std::span<const double> channel_mV, double sampleRate,
                               const TrendOptions& options, const ProgressSink* progress = nullptr);

// The same over a source of one or two channels of equal rate (the epochs of the
// shortest), with artefact flags when asked; a one-channel source without artefacts
// gives compute_trend_table's table. Throws as compute_trend_table, and for criteria
// artefact_criteria_refusal refuses or a source without channels.
TrendTable compute_source_trend_table(const TrendSource& source, double sampleRate,
                                      const TrendOptions& options, const TrendArtefacts& artefacts = {},
                                      const ProgressSink* progress = nullptr);
