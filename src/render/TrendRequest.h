#pragma once
#include <array>

#include "spectral/BurstSuppression.h"
#include "spectral/TrendTable.h"

class DSADisplay;

// A request for the per-epoch trend table of the whole recording: what the settings do
// not hold. The epoch, the frequency limit, the channel, sefPercent and the spectral
// estimate are the renderer's.
struct TrendRequest {
    std::array<double, kTrendBands> band_edges_hz = TrendOptions{}.band_edges_hz;
    BurstSuppressionCriteria burst;
};

// The options the table is computed with: the request's and the renderer's settings.
TrendOptions trend_options(const DSADisplay& renderer, const TrendRequest& request);

// Writes the trend table of the selected channel to outputFileName. Without a
// recording, "No Input Data Selected" (error); with an ending other than "csv", "File
// ending '.{ending}' is not supported for this button. Try '.csv' instead." (error);
// options the recording cannot take (a channel it lacks, an estimate the epoch cannot
// take, band edges out of order, bad criteria), "Unable to generate the trend table: "
// and the reason (error), no file touched. Otherwise the table is written atomically
// and "CSV Ouput Written" (success) reported; a file that cannot be written throws.
void submit_trend_table(DSADisplay& renderer, const TrendRequest& request);
