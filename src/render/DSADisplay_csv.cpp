// The two CSV exports of the renderer: the DSA matrix and the selected channel's samples.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/CSVTable.h"
#include "files/TimeCSVWindow.h"
#include "render/DSADisplay.h"
#include "render/RequestMessages.h"
#include "spectral/EpochGrid.h"
#include "spectral/FrequencyConventions.h"

namespace {
// Row r holds bin rows - 1 - r.
std::vector<double> dsa_row_labels(int rows, double sampleRate, int64_t num_samples)
{
    // rows must be zero or more, since a negative count would wrap to a huge size in this cast.
    std::vector<double> labels(static_cast<size_t>(rows));
    // With rows = 3 the calls ask for bins 2, 1 and 0 in that order, so labels[r] belongs to
    // matrix row r.
    for (int r = 0; r < rows; ++r)
        labels[static_cast<size_t>(r)] = csv_row_frequency(rows - 1 - r, sampleRate, num_samples);
    return labels;
}
}  // namespace

void DSADisplay::create_dsa_csv_file(double start_time_min)
{
    const double start_seconds = start_time_min * 60;
    const auto& fdp = graphicsSettings.frequencyDomainParameters;
    const auto& ps = processingSettings;
    // Only the mode decides here, not shows_display(): a single channel with artefact marks still
    // takes the path below. The start is handed on in minutes because create_display_csv_file does
    // its own conversion to seconds.
    if (displaySettings.mode != DisplayMode::single) return create_display_csv_file(start_time_min);

    // Declared outside the try because both are needed for writing once the catch has been passed.
    DSAMatrix matrix;
    std::vector<double> labels;
    try {
        matrix = loaded_recording().get_dsa_frame(ps.T_fast, ps.T_slow, fdp.max_plot_frequency, start_seconds,
                                                  ps.channel_number, ps.spectral_estimate);
        // The labels must come from the same channel rate, T_fast and maximum frequency as the
        // frame, otherwise they would name frequencies the rows do not hold.
        const double rate = eegData->channel_rate_hz(ps.channel_number);
        const EpochGrid grid = EpochGrid::make(rate, ps.T_fast, fdp.max_plot_frequency);
        labels = dsa_row_labels(matrix.rows, rate, grid.num_samples);
    } catch (const std::exception& e) {
        report_dsa_frame_failure(e);
        return;
    }

    // Tested after the frame is computed, so a frame failure is the one reported when both apply.
    // No file is written on either path.
    if (get_ouput_file_ending() != "csv") {
        external_broadcast("Specified output file is not '.csv'. Error.", "error");
        return;
    }

    write_csv_file(outputFileName, dsa_csv_text(matrix, labels, ps.T_fast));
    external_broadcast("CSV Ouput Written", "success");
}

void DSADisplay::create_time_csv_file(double start_time_min)
{
    // The CSV tab checks for a recording before calling; this guards other callers.
    const EEGArray& recording = loaded_recording("the time CSV");
    const int channel = processingSettings.channel_number;
    // Stands before the rate and length queries, which make sense only for a channel the recording
    // has. The exception goes to the caller, unlike the broadcasts below.
    if (const auto absent = channel_absence_text(recording, channel)) throw ChannelAbsent(*absent);
    const double rate = recording.channel_rate_hz(channel);

    const TimeCSVWindow window = time_csv_window(rate, recording.channel_length(static_cast<size_t>(channel)),
                                                 start_time_min * 60, processingSettings.T_slow);
    // Only Fault::none gets past this switch. A start or end outside the recording is broadcast
    // and ends quietly, while an empty window throws.
    switch (window.fault) {
    case TimeCSVWindow::Fault::start_outside:
        external_broadcast("Requested start time is outside the length of the input files.", "error");
        return;
    case TimeCSVWindow::Fault::end_outside:
        external_broadcast("Requested ending time is outside the length of the input files.", "error");
        return;
    case TimeCSVWindow::Fault::empty:
        throw std::runtime_error("Time CSV: the slow time window holds no samples (T_slow " +
                                 std::to_string(processingSettings.T_slow) + " s).");
    case TimeCSVWindow::Fault::none:
        break;
    }

    if (get_ouput_file_ending() != "csv") {
        external_broadcast("Specified output file is not '.csv'. Error.", "error");
        return;
    }

    // The window is half-open, so the count is the plain difference: indices 500 and 750 ask for
    // 250 samples.
    const std::vector<double> window_samples = recording.channel_samples(
        static_cast<size_t>(channel), window.first_index, window.end_index - window.first_index);
    // first_index and rate go along because the copied samples no longer tell where in the
    // recording they began.
    write_csv_file(outputFileName, time_csv_text(window_samples, window.first_index, rate));
    external_broadcast("CSV Ouput Written", "success");
}
