#pragma once
#include <array>
#include <string_view>

#include "spectral/BurstSuppression.h"
#include "spectral/TrendTable.h"

class DSADisplay;
class ProgressSink;

// The names of the request's numbers, as a refusal names them (FieldError's label;
// orvanta-cli's trends tells its options --band-edges, --bsr-threshold,
// --bsr-min-duration and --bsr-window instead).
inline constexpr std::string_view kBandEdgesLabel = "Band Edges (Hz)";
inline constexpr std::string_view kBSRThresholdLabel = "BSR Threshold (uV)";
inline constexpr std::string_view kBSRMinDurationLabel = "BSR Min Duration (s)";
inline constexpr std::string_view kBSRWindowLabel = "BSR Window (s)";
// The bounds of the burst suppression's criteria: a window of at most a day, a minimum
// duration above 0 and at most the window, a threshold of 0 to a million uV.
inline constexpr double kMaxBSRWindowS = 86400;
inline constexpr double kMaxBSRThresholdUV = 1e6;

// A request for the per-epoch trend table of the whole recording: what the settings do
// not hold. The epoch, the frequency limit, the channel, sefPercent and the spectral
// estimate are the renderer's.
struct TrendRequest {
    std::array<double, kTrendBands> band_edges_hz = TrendOptions{}.band_edges_hz;
    BurstSuppressionCriteria burst;
};

// The options the table is computed with: the request's and the renderer's settings.
TrendOptions trend_options(const DSADisplay& renderer, const TrendRequest& request);

// Throws FieldError (field_bound_error) for a number of the request that lies outside
// its bound: a band edge at or above the table's top (the renderer's
// max_plot_frequency, 40 Hz), where its band would hold no bin; the criteria's bounds
// above.
void check_trend_request(const DSADisplay& renderer, const TrendRequest& request);

// Writes the trend table of the selected channel to outputFileName. Without a
// recording, "No Input Data Selected" (error); with an ending other than "csv", "File
// ending '.{ending}' is not supported for this button. Try '.csv' instead." (error);
// options the recording cannot take (a channel it lacks, an estimate the epoch cannot
// take, band edges out of order, bad criteria), "Unable to generate the trend table: "
// and the reason (error), no file touched; numbers outside their bounds throw FieldError
// (check_trend_request). Otherwise the table is written atomically and "CSV Ouput
// Written" (success) reported; a file that cannot be written throws. `progress`, when
// given, is asked between epochs whether to stop (OperationCancelled, no file touched).
void submit_trend_table(DSADisplay& renderer, const TrendRequest& request,
                        const ProgressSink* progress = nullptr);
