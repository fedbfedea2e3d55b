/*
 * Turns a trend request and the renderer's settings into a CSV table with one row per epoch.
 * submit_trend_table first asks whether output is possible, then checks the request's numbers,
 * computes the table, blanks the rows that fall in gaps and only then writes the file. When
 * shows_display() is true, display_trend_text builds the text from one channel or from one table
 * per side, with the artefact settings; otherwise the selected channel's table is computed
 * directly. Both paths read samples through trend_channel and share trend_options, so the same
 * request means the same numbers in either.
 */
#include "render/TrendRequest.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "files/CSVTable.h"
#include "files/TrendCSV.h"
#include "recording/SideDSAFrame.h"
#include "recording/WindowEpochs.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "render/RequestBounds.h"
#include "render/RequestMessages.h"
#include "settings/FieldText.h"

// Only the band edges and the burst criteria come from the request; the rest is copied from the
// renderer, and an option not assigned here keeps its TrendOptions default.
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
// Channel c read once in order, from memory or from the files: the table holds an
// epoch of it, not the channel.
TrendChannel trend_channel(const EEGArray& eeg, int c)
{
    // The lambda holds the reader by shared_ptr, so copies of it share one reader and one
    // position, and the reader lives as long as any copy does. A second pass over the channel
    // needs a new TrendChannel.
    auto reader = std::make_shared<EEGArray::ChannelReader>(eeg, static_cast<std::size_t>(c));
    return {eeg.channel_length(static_cast<std::size_t>(c)),
            [reader](std::span<double> out) { reader->read_next(out); }};
}

TrendSource source_of(const EEGArray& eeg, const std::vector<int>& channels)
{
    TrendSource source;
    for (int c : channels) {
        // Checked before the index is used to read the channel. One absent channel refuses the
        // whole side, even when the other channel of a mean is there; submit_trend_table turns the
        // exception into an error message.
        if (const auto absent = channel_absence_text(eeg, c)) throw std::invalid_argument(*absent);
        // Both lists grow together, so entry i of the clip levels belongs to entry i of the
        // channels.
        source.channels_mV.push_back(trend_channel(eeg, c));
        source.clip_levels.push_back(clip_levels_of(eeg, c));
    }
    return source;
}

// A gap's zeros are no data: its rows keep their time and nothing else.
void clear_gap_rows(TrendTable& table, const EEGArray& eeg, int channel)
{
    // The epochs are cut with the table's own T_fast, so gap[i] and rows[i] speak of the same
    // epoch. Another epoch length here would blank the wrong rows.
    const ChannelEpochs epochs = channel_epochs(eeg, channel, table.options.T_fast);
    const std::vector<bool> gap = gap_epochs(eeg, epochs, 0, static_cast<int64_t>(table.rows.size()));
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        if (gap[i]) table.rows[i] = TrendRow{table.rows[i].time_s};
}

// The table of the displays other than the single channel without artefacts: each
// side at its first channel's rate, a gap's rows cleared as the single table's are.
std::string display_trend_text(const DSADisplay& renderer, const TrendRequest& request,
                               const ProgressSink* progress)
{
    const EEGArray& eeg = *renderer.eegData;
    const DisplaySettings& display = renderer.displaySettings;
    const TrendOptions options = trend_options(renderer, request);
    TrendArtefacts artefacts;
    artefacts.detect = display.detect_artefacts;
    artefacts.mask = display.mask_artefacts;
    artefacts.criteria = display.artefacts;
    const auto table_of = [&](const std::vector<int>& channels) {
        TrendTable table = compute_source_trend_table(
            source_of(eeg, channels), eeg.channel_rate_hz(channels[0]), options, artefacts, progress);
        // The gaps are those of the side's first channel, the one whose rate the table is computed
        // at; a gap found only in the second channel clears no row.
        clear_gap_rows(table, eeg, channels[0]);
        return table;
    };
    if (display.mode == DisplayMode::single)
        return trend_csv_text(table_of({renderer.processingSettings.channel_number}), eeg.start_clock);
    // With left at mean and right at first, the left table reads channels 0 and 1 and the right
    // one channel 2.
    return bilateral_trend_csv_text(table_of(side_channels(true, display.left)),
                                    table_of(side_channels(false, display.right)), eeg.start_clock);
}
}  // namespace
void check_trend_request(const DSADisplay& renderer, const TrendRequest& request)
{
    const double top = renderer.graphicsSettings.frequencyDomainParameters.max_plot_frequency;
    std::string edges;
    // The whole list is joined first because the refusal quotes all the edges as entered, not just
    // the one that failed.
    for (const double edge : request.band_edges_hz) edges += (edges.empty() ? "" : ",") + bound_text(edge);
    // Written as a negated comparison so that NaN is refused too. An edge equal to the top also
    // fails: with a top of 40, 40 < 40 is false. The order of the edges is not looked at here.
    for (const double edge : request.band_edges_hz)
        if (!(edge < top))
            throw field_bound_error(kBandEdgesLabel, edges,
                                    "below the table's top of " + bound_text(top) + " Hz, each edge");
    const BurstSuppressionCriteria& burst = request.burst;
    if (!(burst.threshold_uV >= 0 && burst.threshold_uV <= kMaxBSRThresholdUV))
        throw field_bound_error(kBSRThresholdLabel, bound_text(burst.threshold_uV),
                                "0 to " + bound_text(kMaxBSRThresholdUV) + " uV");
    if (!(burst.window_s > 0 && burst.window_s <= kMaxBSRWindowS))
        throw field_bound_error(kBSRWindowLabel, bound_text(burst.window_s),
                                "above 0 and at most " + bound_text(kMaxBSRWindowS) + " s");
    // Comes after the window's own check, so window_s is already a positive number within its
    // limit. With a window of 60 s, a minimum of 60 passes and 61 is refused.
    if (!(burst.min_duration_s > 0 && burst.min_duration_s <= burst.window_s))
        throw field_bound_error(kBSRMinDurationLabel, bound_text(burst.min_duration_s),
                                "above 0 and at most the BSR window of " + bound_text(burst.window_s) + " s");
}

void submit_trend_table(DSADisplay& renderer, const TrendRequest& request, const ProgressSink* progress)
{
    if (renderer.shows_display()) {
        if (!csv_output_ready(renderer)) return;
        // Stays outside the try block, so a number out of bounds reaches the caller as an
        // exception instead of becoming a broadcast.
        check_trend_request(renderer, request);
        std::string text;
        // Only std::invalid_argument becomes a message. OperationCancelled is a std::runtime_error
        // and passes through to the caller, before write_csv_file has been reached.
        try {
            text = display_trend_text(renderer, request, progress);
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
    check_trend_request(renderer, request);
    const EEGArray& eeg = *renderer.eegData;
    const int channel = renderer.processingSettings.channel_number;
    TrendTable table;
    try {
        if (const auto absent = channel_absence_text(eeg, channel)) throw std::invalid_argument(*absent);
        // This path passes no clip levels and a default TrendArtefacts, unlike display_trend_text.
        table = compute_source_trend_table({{trend_channel(eeg, channel)}, {}}, eeg.channel_rate_hz(channel),
                                           trend_options(renderer, request), {}, progress);
    } catch (const std::invalid_argument& e) {
        renderer.external_broadcast(std::string("Unable to generate the trend table: ") + e.what(), "error");
        return;
    }
    clear_gap_rows(table, eeg, channel);
    write_csv_file(renderer.outputFileName, trend_csv_text(table, eeg.start_clock));
    renderer.external_broadcast("CSV Ouput Written", "success");
}
