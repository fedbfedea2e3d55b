#pragma once
#include <string>
#include <string_view>
#include <vector>

class DSADisplay;
class ProgressSink;

// A press of "Generate DSA": the DSA tab's fields as the user typed them, its check
// boxes, and the main window's start-time field.
struct DSARequest {
    std::string min_db;             // "Min dB", floating point, stored truncated toward zero
    std::string max_db;             // "Max dB", likewise
    std::string axis_font_size;     // "Axis Font Size", integer
    std::string tick_font_size;     // "Tick Font Size", integer
    bool plot_sef = false;          // "Plot SEF": do_plot_spectral_edge_on_spectrogram
    bool sonicate = false;          // "Sonicate": do_add_audio_to_animation
    bool plot_freq_domain = false;  // "Plot Freq. Domain": do_frequency_domain_plot
    bool plot_time_domain = false;  // "Plot Time Domain": do_time_domain_plot
    bool show_annotations = false;  // "Show Annotations": do_show_annotations
    bool auto_db_range = false;     // "Auto dB Range": auto_db_range of the settings
    double db_low_percentile = 2;   // of the automatic range, percent (orvanta-cli only)
    double db_high_percentile = 98;
    bool clock_time = false;  // "Clock Time": do_clock_time
    bool show_title = false;  // "Show Title": do_show_title
    // "Display": "Single", "Bilateral", "Mirrored" or "Asymmetry" (any case), and the
    // "Artefacts" box: artefact detection, with the counts on the console.
    std::string display = "Single";
    bool artefacts = false;
    std::string start_time;  // "Start Time (min)", floating point, minutes
    // No control of the tab sets it: orvanta-cli's --play. The animation is shown in the
    // renderer's live player, whatever the output ending, with do_save_animation off.
    bool play_live = false;
};

// The DSA tab's row of the displays, below the button: the menu's label, its entries
// and the check box.
inline constexpr std::string_view kDisplayLabel = "Display";
inline constexpr std::string_view kArtefactsText = "Artefacts";
std::vector<std::string> display_menu_entries();

// The tab as it is built: the dB range from the renderer's settings, font sizes 18
// and 14, no box ticked, and the start-time field as start-up fills it.
DSARequest initial_dsa_request(const DSADisplay& renderer);

// The work of "Generate DSA", in this order: without a recording, "No Input Data
// Selected" (error) and nothing is written; otherwise do_save_animation is set, the dB
// range, the font sizes, the eight options and the percentiles are stored (each option
// follows its box, so unticking switches it off), and the output ending picks the still image (png,
// jpg, svg, pdf) or the animation (mp4, gif), for both of which the start time is read;
// any other ending is reported as "File ending '.{ending}' is not supported." (with
// " No output file is selected." when there is none).
// The display and the artefact box are stored with the options (an unknown display
// throws std::invalid_argument before anything is stored); with the box ticked the
// artefact counts are printed (console lines) before the output is made.
// A field that does not read as a number of its kind, or lies outside its bound
// (RequestBounds.h: dB within +-1000000, font sizes 1 to 500, start time at most
// 1000000 min), throws FieldError at that field: what was stored before it stays,
// nothing after it is stored and nothing is produced.
// `progress` is the sink of the animation.
void submit_dsa(DSADisplay& renderer, const DSARequest& request, ProgressSink* progress);
