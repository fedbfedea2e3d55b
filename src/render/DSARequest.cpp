/*
 * Turns the texts and choices of a request into settings on the renderer, then starts the image or
 * animation they call for. The settings have to be written first, because the create calls are
 * handed little more than the start time and take the rest from the renderer. They stay there
 * afterwards, even when the file ending is then refused.
 */
#include "render/DSARequest.h"

#include <string>

#include "render/ArtefactSummary.h"
#include "render/DSADisplay.h"
#include "render/PictureChoices.h"
#include "render/RequestBounds.h"
#include "render/RequestMessages.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

std::vector<std::string> display_menu_entries() { return {"Single", "Bilateral", "Mirrored", "Asymmetry"}; }

DSARequest initial_dsa_request(const DSADisplay& renderer)
{
    const FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    DSARequest request;
    request.min_db = std::to_string(freq.min_db_power);
    request.max_db = std::to_string(freq.max_db_power);
    // The tab's own values, not the settings' (they only agree by default).
    request.axis_font_size = "18";
    request.tick_font_size = "14";
    request.start_time = initial_start_time_text(renderer.processingSettings);
    return request;
}

void submit_dsa(DSADisplay& renderer, const DSARequest& request, ProgressSink* progress)
{
    // Comes before any assignment, so a request without a recording leaves the renderer's settings
    // as they were.
    if (!renderer.eegData) {
        renderer.external_broadcast("No Input Data Selected", "error");
        return;
    }
    const DisplayMode display = display_mode_from_name(request.display);
    renderer.do_save_animation = !request.play_live;

    FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    RenderSettings& render = renderer.graphicsSettings.renderSettings;
    // Each limit is held to the same symmetric range by itself; the two are not compared with each
    // other here.
    freq.min_db_power =
        read_bounded_truncated_field(kMinDbLabel, request.min_db, -kMaxDbMagnitude, kMaxDbMagnitude, "dB");
    freq.max_db_power =
        read_bounded_truncated_field(kMaxDbLabel, request.max_db, -kMaxDbMagnitude, kMaxDbMagnitude, "dB");
    render.font_size = read_bounded_integer_field(kAxisFontSizeLabel, request.axis_font_size, kMinFontSize,
                                                  kMaxFontSize, "points");
    render.tick_size = read_bounded_integer_field(kTickFontSizeLabel, request.tick_font_size, kMinFontSize,
                                                  kMaxFontSize, "points");

    renderer.do_plot_spectral_edge_on_spectrogram = request.plot_sef;
    renderer.do_add_audio_to_animation = request.sonicate;
    renderer.do_show_annotations = request.show_annotations;
    freq.do_frequency_domain_plot = request.plot_freq_domain;
    renderer.graphicsSettings.timeDomainParameters.do_time_domain_plot = request.plot_time_domain;
    // The values go by position, so their order has to match what apply_picture_choices takes.
    apply_picture_choices(renderer, {request.auto_db_range, request.db_low_percentile,
                                     request.db_high_percentile, request.clock_time, request.show_title});
    renderer.displaySettings.mode = display;
    renderer.displaySettings.detect_artefacts = request.artefacts;
    // Handed only the renderer, so it runs once the request's settings are in place.
    if (request.artefacts) report_artefact_summary(renderer);

    const std::string file_ending = renderer.get_ouput_file_ending();
    // Live play comes before the ending: with an output name ending in png it still animates. The
    // start time is read only inside a branch that draws, so an unsupported ending is reported
    // without looking at it.
    if (request.play_live || file_ending == "mp4" || file_ending == "gif") {
        renderer.create_dsa_animation(read_start_time_field(request.start_time), progress);
        return;
    }
    if (file_ending == "png" || file_ending == "jpg" || file_ending == "svg" || file_ending == "pdf") {
        renderer.create_dsa_image(read_start_time_field(request.start_time));
        return;
    }
    // Reached only without live play, for an ending in neither list: bmp gives "File ending '.bmp'
    // is not supported."
    renderer.external_broadcast(
        unsupported_ending_text(renderer, "File ending '." + file_ending + "' is not supported."), "error");
}
