#include "render/DSADisplay.h"

#include <optional>
#include <stdexcept>

#include "plot/AnnotationMarkers.h"
#include "plot/DSAImageFigure.h"
#include "plot/StillExport.h"
#include "render/ColourRangeCheck.h"

void DSADisplay::create_dsa_image(double time)
{
    const double start_time_seconds = time * 60.0;
    const FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    const RenderSettings& render = graphicsSettings.renderSettings;

    if (!check_colour_range(*this)) return;
    if (shows_display()) return create_display_image(time);

    std::optional<DSAMatrix> matrix;
    try {
        if (!eegData) throw std::runtime_error("No recording is loaded.");
        matrix = eegData->get_dsa_frame(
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
        markers->set_marks(
            marks_in_window(eegData->annotations, start_time_seconds, processingSettings.T_slow));
    }
    export_still(figure, outputFileName, render.figure_size, render.dpi);
    external_broadcast("Image Generated", "success");
}
