#include "render/DSADisplay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "figure/StillExport.h"
#include "plot/AnnotationMarkers.h"
#include "plot/DSAImageFigure.h"
#include "render/ColourRangeCheck.h"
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
    const FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    const RenderSettings& render = graphicsSettings.renderSettings;

    if (!check_colour_range(*this)) return;

    std::optional<DSAMatrix> matrix;
    try {
        matrix = loaded_recording().get_dsa_frame(
            processingSettings.T_fast, processingSettings.T_slow, freq.max_plot_frequency, start_time_seconds,
            processingSettings.channel_number, processingSettings.spectral_estimate);
    } catch (const std::exception& e) {
        report_dsa_frame_failure(e);
        return;
    }

    // Failures from here on (drawing, an ending without an image writer, a folder that
    // cannot be written) reach the caller; the earlier file, if any, stays as it was.
    DSAPanelSettings settings;
    settings.T_slow = processingSettings.T_slow;
    settings.min_db_power = freq.min_db_power;
    settings.max_db_power = freq.max_db_power;
    settings.max_plot_frequency = freq.max_plot_frequency;
    DSAImageFigure figure(*matrix, settings, render.font_size);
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
