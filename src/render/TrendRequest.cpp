#include "render/TrendRequest.h"

#include <stdexcept>
#include <string>

#include "files/CSVTable.h"
#include "files/TrendCSV.h"
#include "recording/WindowEpochs.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "spectral/EpochGrid.h"

TrendOptions trend_options(const DSADisplay& renderer, const TrendRequest& request)
{
    TrendOptions options;
    options.T_fast = renderer.processingSettings.T_fast;
    options.max_plot_frequency = renderer.graphicsSettings.frequencyDomainParameters.max_plot_frequency;
    options.sefPercent = renderer.sefPercent;
    options.estimate = renderer.processingSettings.spectral_estimate;
    options.band_edges_hz = request.band_edges_hz;
    options.burst = request.burst;
    return options;
}

namespace {
// A gap's zeros are no data: its rows keep their time and nothing else.
void clear_gap_rows(TrendTable& table, const EEGArray& eeg)
{
    const int64_t n = EpochGrid::samples_per_epoch(eeg.sampleRate, table.options.T_fast);
    const std::vector<bool> gap = gap_epochs(eeg, n, 0, static_cast<int64_t>(table.rows.size()));
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        if (gap[i]) table.rows[i] = TrendRow{table.rows[i].time_s};
}
}  // namespace

void submit_trend_table(DSADisplay& renderer, const TrendRequest& request)
{
    if (!csv_output_ready(renderer)) return;
    const EEGArray& eeg = *renderer.eegData;
    const int channel = renderer.processingSettings.channel_number;
    TrendTable table;
    try {
        if (channel < 0 || static_cast<std::size_t>(channel) >= eeg.data.size())
            throw std::invalid_argument("the recording has no channel " + std::to_string(channel) + ".");
        table = compute_trend_table(eeg.data[static_cast<std::size_t>(channel)], eeg.sampleRate,
                                    trend_options(renderer, request));
    } catch (const std::invalid_argument& e) {
        renderer.external_broadcast(std::string("Unable to generate the trend table: ") + e.what(), "error");
        return;
    }
    clear_gap_rows(table, eeg);
    write_csv_file(renderer.outputFileName, trend_csv_text(table, eeg.start_clock));
    renderer.external_broadcast("CSV Ouput Written", "success");
}
