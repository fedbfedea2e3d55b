#include "render/DSADisplay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "figure/StillExport.h"
#include "plot/AnnotationMarkers.h"
#include "plot/ClockTimeTicker.h"
#include "plot/DSAImageFigure.h"
#include "recording/WindowEpochs.h"
#include "render/ClockAxes.h"
#include "render/ColourRangeCheck.h"
#include "render/DbRangeChoice.h"
#include "render/TitleText.h"
#include "spectral/EpochGrid.h"

namespace {
// Where the window that get_dsa_frame draws ends, in seconds: the end of the epoch that
// holds the start time, or of the last whole epoch for a start past the end (the still
// then shows the last window). The same clamp as get_dsa_frame's, in double.
double drawn_window_end_s(const EEGArray& eeg, int channel, double T_fast, double start_time_seconds)
{
    const double rate = eeg.channel_rate_hz(channel);
    const int64_t n = EpochGrid::samples_per_epoch(rate, T_fast);
    const int64_t samples =
        rate == eeg.sampleRate ? eeg.totalNumSamples : eeg.channel_length(static_cast<size_t>(channel));
    const double whole_epochs = static_cast<double>(std::max<int64_t>(samples, 0) / n);
    const double epoch =
        std::min(std::floor(start_time_seconds * rate / static_cast<double>(n)), whole_epochs);
    return epoch * static_cast<double>(n) / rate;
}
}  // namespace

void DSADisplay::create_dsa_image(double time)
{
    const double start_time_seconds = time * 60.0;
    FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    const RenderSettings& render = graphicsSettings.renderSettings;

    // An automatic range replaces the typed one, so only a fixed range is checked here.
    if (!freq.auto_db_range && !check_colour_range(*this)) return;
    if (!check_clock_time(*this)) return;
    if (shows_display()) return create_display_image(time);

    std::optional<DSAMatrix> matrix;
    try {
        matrix = loaded_recording().get_dsa_frame(
            processingSettings.T_fast, processingSettings.T_slow, freq.max_plot_frequency, start_time_seconds,
            processingSettings.channel_number, processingSettings.spectral_estimate);
    } catch (const std::exception& e) {
        report_dsa_frame_failure(e);
        return;
    }

    const ChannelEpochs epochs =
        channel_epochs(*eegData, processingSettings.channel_number, processingSettings.T_fast);
    const int64_t first_epoch = dsa_window_end_epoch(epochs, start_time_seconds) - matrix->cols;
    const double epoch_s = static_cast<double>(epochs.num_samples) / epochs.rate_hz;
    std::vector<double> cells;
    collect_data_cells(*matrix, data_epochs(*eegData, epochs, first_epoch, matrix->cols), cells);
    settle_db_range(*this, cells);
    if (!check_colour_range(*this)) return;

    // Failures from here on (drawing, an ending without an image writer, a folder that
    // cannot be written) reach the caller; the earlier file, if any, stays as it was.
    DSAPanelSettings settings;
    settings.T_slow = processingSettings.T_slow;
    settings.min_db_power = freq.min_db_power;
    settings.max_db_power = freq.max_db_power;
    settings.max_plot_frequency = freq.max_plot_frequency;
    DSAImageFigure figure(*matrix, settings, render.font_size);
    figure.panel().no_data_columns() = gap_epochs(*eegData, epochs, first_epoch, matrix->cols);
    const double window_start_s = static_cast<double>(first_epoch) * epoch_s;
    const double window_end_s = static_cast<double>(first_epoch + matrix->cols) * epoch_s;
    if (const auto clock = clock_axis_at(*this, window_end_s))
        use_clock_axis(*figure.panel().time_axis(), *clock);
    if (do_show_title)
        figure.set_title(QString::fromStdString(picture_title(*this, window_start_s, window_end_s)));
    if (do_show_annotations) {
        auto* markers = new AnnotationMarkers(figure.plot(), figure.panel());  // owned by the plot
        // On the window actually drawn, which for a start past the end is the last one.
        const double end_s = drawn_window_end_s(*eegData, processingSettings.channel_number,
                                                processingSettings.T_fast, start_time_seconds);
        markers->set_marks(marks_in_window(eegData->annotations, end_s, processingSettings.T_slow));
    }
    export_still(figure, outputFileName, render.figure_size, render.dpi);
    external_broadcast("Image Generated", "success");
}
