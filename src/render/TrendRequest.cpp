#include "render/TrendRequest.h"

#include <stdexcept>
#include <string>

#include "files/CSVTable.h"
#include "files/TrendCSV.h"
#include "recording/SideDSAFrame.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"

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
TrendSource source_of(const EEGArray& eeg, const std::vector<int>& channels)
{
    TrendSource source;
    for (int c : channels) {
        if (c < 0 || static_cast<std::size_t>(c) >= eeg.data.size())
            throw std::invalid_argument("the recording has no channel " + std::to_string(c) + ".");
        source.channels_mV.emplace_back(eeg.data[static_cast<std::size_t>(c)]);
        source.clip_levels.push_back(clip_levels_of(eeg, c));
    }
    return source;
}

// The table of the displays other than the single channel without artefacts.
std::string display_trend_text(const DSADisplay& renderer, const TrendRequest& request)
{
    const EEGArray& eeg = *renderer.eegData;
    const DisplaySettings& display = renderer.displaySettings;
    const TrendOptions options = trend_options(renderer, request);
    TrendArtefacts artefacts;
    artefacts.detect = display.detect_artefacts;
    artefacts.mask = display.mask_artefacts;
    artefacts.criteria = display.artefacts;
    if (display.mode == DisplayMode::single)
        return trend_csv_text(
            compute_source_trend_table(source_of(eeg, {renderer.processingSettings.channel_number}),
                                       eeg.sampleRate, options, artefacts));
    const TrendTable left = compute_source_trend_table(source_of(eeg, side_channels(true, display.left)),
                                                       eeg.sampleRate, options, artefacts);
    const TrendTable right = compute_source_trend_table(source_of(eeg, side_channels(false, display.right)),
                                                        eeg.sampleRate, options, artefacts);
    return bilateral_trend_csv_text(left, right);
}
}  // namespace

void submit_trend_table(DSADisplay& renderer, const TrendRequest& request)
{
    if (renderer.shows_display()) {
        if (!csv_output_ready(renderer)) return;
        std::string text;
        try {
            text = display_trend_text(renderer, request);
        } catch (const std::invalid_argument& e) {
            renderer.external_broadcast(std::string("Unable to generate the trend table: ") + e.what(),
                                        "error");
            return;
        }
        write_csv_file(renderer.outputFileName, text);
        renderer.external_broadcast("CSV Ouput Written", "success");
        return;
    }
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
    write_csv_file(renderer.outputFileName, trend_csv_text(table));
    renderer.external_broadcast("CSV Ouput Written", "success");
}
