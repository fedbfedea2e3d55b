// The two CSV exports of the renderer: the DSA matrix and the selected channel's samples.
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/CSVTable.h"
#include "render/DSADisplay.h"
#include "spectral/EpochGrid.h"
#include "spectral/FrequencyConventions.h"

namespace {
// Row r holds bin rows - 1 - r.
std::vector<double> dsa_row_labels(int rows, double sampleRate, int64_t num_samples)
{
    std::vector<double> labels(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) labels[static_cast<size_t>(r)] = csv_row_frequency(rows - 1 - r, sampleRate, num_samples);
    return labels;
}
}

void DSADisplay::create_dsa_csv_file(double start_time_min)
{
    const double start_seconds = start_time_min * 60;
    const auto& fdp = graphicsSettings.frequencyDomainParameters;
    const auto& ps = processingSettings;

    DSAMatrix matrix;
    std::vector<double> labels;
    try {
        if (!eegData) throw std::runtime_error("no recording loaded");
        matrix = eegData->get_dsa_frame(ps.T_fast, ps.T_slow, fdp.max_plot_frequency, start_seconds,
                                        ps.channel_number);
        const EpochGrid grid = EpochGrid::make(eegData->sampleRate, ps.T_fast, fdp.max_plot_frequency);
        labels = dsa_row_labels(matrix.rows, eegData->sampleRate, grid.num_samples);
    } catch (const std::exception&) {
        external_broadcast("Unable to generate DSA Frame. Consider Checking the Start Time.", "error");
        return;
    }

    if (get_ouput_file_ending() != "csv") {
        external_broadcast("Specified output file is not '.csv'. Error.", "error");
        return;
    }

    write_csv_file(outputFileName, dsa_csv_text(matrix, labels, ps.T_fast));
    external_broadcast("CSV Ouput Written", "success");
}

void DSADisplay::create_time_csv_file(double start_time_min)
{
    // The CSV tab checks for a recording before calling; these guard other callers.
    if (!eegData) throw std::runtime_error("Time CSV: no recording is loaded.");
    const int channel = processingSettings.channel_number;
    if (channel < 0 || static_cast<size_t>(channel) >= eegData->data.size())
        throw std::runtime_error("Time CSV: the recording has no channel " + std::to_string(channel) + " (it has " +
                                 std::to_string(eegData->data.size()) + ").");
    const std::vector<double>& samples = eegData->data[static_cast<size_t>(channel)];
    const double rate = eegData->sampleRate;
    const auto M = static_cast<double>(samples.size());

    const double s = start_time_min * 60;
    // Indices stay doubles until checked, so that a huge or non-number time cannot
    // overflow the conversion; the negated tests also refuse NaN.
    const double start_index = std::trunc(rate * s);
    if (!(start_index >= 0 && start_index < M)) {
        external_broadcast("Requested start time is outside the length of the input files.", "error");
        return;
    }
    const double end_index = std::trunc(rate * (s + processingSettings.T_slow));
    if (!(end_index > 0 && end_index < M)) {
        external_broadcast("Requested ending time is outside the length of the input files.", "error");
        return;
    }
    if (end_index <= start_index)
        throw std::runtime_error("Time CSV: the slow time window holds no samples (T_slow " +
                                 std::to_string(processingSettings.T_slow) + " s).");

    const auto first = static_cast<int64_t>(start_index);
    const auto count = static_cast<size_t>(static_cast<int64_t>(end_index) - first);
    const std::span<const double> window(samples.data() + first, count);

    if (get_ouput_file_ending() != "csv") {
        external_broadcast("Specified output file is not '.csv'. Error.", "error");
        return;
    }

    write_csv_file(outputFileName, time_csv_text(window, first, rate));
    external_broadcast("CSV Ouput Written", "success");
}
