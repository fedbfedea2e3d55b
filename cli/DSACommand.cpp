// orvanta-cli dsa: the DSA tab's "Generate DSA": a still image or an animation by the ending.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "CliCommands.h"
#include "CliOptions.h"
#include "gui/LiveAnimationPlayer.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/WindowFields.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/FileEnding.h"
#include "settings/Resolutions.h"

namespace {
struct DSAOptions {
    RecordingOptions recording = default_recording_options();
    std::string resolution{kDefaultResolution};
    DSARequest request = initial_dsa_request(DSADisplay());
    bool sef_panel = false;  // the SEF history panel, which no window control reaches
};

// What the window lets through but no image can be drawn with: checked before the
// files are loaded, reading the fields as submit_dsa will.
void check(DSAOptions& opt)
{
    if (opt.recording.output.empty() && !opt.request.play_live) throw CLI::RequiredError("--output");
    check_recording_options(opt.recording);
    opt.resolution = resolution_name(opt.resolution);
    const DSARequest& request = opt.request;
    const int min_db = read_truncated_option(kMinDbLabel, request.min_db);
    const int max_db = read_truncated_option(kMaxDbLabel, request.max_db);
    for (const auto& [value, name] : {std::pair{min_db, "--min-db"}, std::pair{max_db, "--max-db"}})
        if (std::abs(value) > 1'000'000) throw CLI::ValidationError(name, "out of range");
    for (const auto& [label, text, name] :
         {std::tuple{kAxisFontSizeLabel, request.axis_font_size, "--font-size"},
          std::tuple{kTickFontSizeLabel, request.tick_font_size, "--tick-size"}}) {
        const int size = read_integer_option(label, text);
        if (size < 1 || size > 500) throw CLI::ValidationError(name, "must be 1 to 500 points");
    }
    const double amplitude = read_real_option(kTimeAmplitudeLabel, opt.recording.advanced.time_amplitude_uV);
    if (!(amplitude <= 1e6)) throw CLI::ValidationError("--time-amplitude", "out of range");
}

int run_dsa(const DSAOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    apply_resolution(renderer.graphicsSettings.renderSettings, opt.resolution);
    LiveAnimationPlayer player(renderer.graphicsSettings.renderSettings);
    renderer.animation_player = &player;
    // A still reads its window's samples alone; the animations go through every epoch.
    const std::string ending = output_file_ending(opt.recording.output);
    const bool animated = opt.request.play_live || ending == "mp4" || ending == "gif";
    if (!load_recording(opt.recording, renderer, animated ? SampleScope::every_channel : SampleScope::none))
        return 1;
    if (!apply_recording_options(opt.recording, renderer)) return 1;
    renderer.do_spectral_edge_frequency = opt.sef_panel;
    if (renderer.get_ouput_file_ending() == "mp4") {
        // As the window does at start-up; its lines go with the diagnostics.
        if (const auto ffmpeg = find_ffmpeg(FfmpegSearchEnvironment::from_process(), std::cerr))
            renderer.ffmpeg_location = *ffmpeg;
    }
    submit_dsa(renderer, opt.request, nullptr);
    return finish_command(
        exit_code(console), opt.recording.record, renderer,
        {{"command", "dsa"}, {"start_time_min", opt.request.start_time}, {"resolution", opt.resolution}});
}
}  // namespace

void add_dsa_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<DSAOptions>();
    auto* cmd = app.add_subcommand(
        "dsa", "Draw the DSA of the slow window that ends at the start time as a still image, or "
               "animate it from the start time to the end, one epoch per frame (the DSA tab's "
               "\"Generate DSA\")");
    add_recording_options(*cmd, opt->recording, opt->request.start_time,
                          "Output: .png, .jpg, .svg or .pdf (image), .mp4 or .gif (animation)",
                          "Start time, minutes from the recording's start; an image's window ends "
                          "here, an animation starts here");
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    cmd->add_option("--resolution", opt->resolution,
                    "Image size: 360p, 480p, 720p, 1080p, 1440p, 4k or a menu name (below)")
        ->capture_default_str()
        ->type_name("NAME");
    cmd->add_option("--min-db", opt->request.min_db, "Bottom of the colour scale, dB (truncated to whole dB)")
        ->capture_default_str()
        ->type_name("DB");
    cmd->add_option("--max-db", opt->request.max_db, "Top of the colour scale, dB (truncated to whole dB)")
        ->type_name("DB")
        ->capture_default_str();
    cmd->add_option("--font-size", opt->request.axis_font_size, "Axis label font size, points (1 to 500)")
        ->capture_default_str()
        ->type_name("PT");
    cmd->add_option("--tick-size", opt->request.tick_font_size,
                    "Tick label font size of animations, points (1 to 500)")
        ->capture_default_str()
        ->type_name("PT");
    cmd->add_flag("--annotations", opt->request.show_annotations,
                  "Mark the EDF+ annotations inside the window: a line at each onset, a band over its "
                  "duration, a short label at the top");
    cmd->add_option("--time-amplitude", opt->recording.advanced.time_amplitude_uV,
                    "Half-height of an animation's time trace, uV")
        ->capture_default_str()
        ->type_name("UV");
    cmd->add_flag("--sef", opt->request.plot_sef,
                  "Animation: the SEF as a white line over the DSA (\"Plot SEF\")");
    cmd->add_flag("--sound", opt->request.sonicate,
                  "MP4 animation: the channel sonified as its sound track (\"Sonicate\")");
    cmd->add_flag("--freq-panel", opt->request.plot_freq_domain,
                  "Animation: a panel with the epoch's spectrum (\"Plot Freq. Domain\")");
    cmd->add_flag("--time-panel", opt->request.plot_time_domain,
                  "Animation: a panel with the epoch's time trace (\"Plot Time Domain\")");
    cmd->add_flag("--sef-panel", opt->sef_panel, "Animation: a panel with the SEF's history");
    // Not the window's: no control of it plays an animation live.
    cmd->get_option("--output")->required(false);
    cmd->add_flag("--play", opt->request.play_live,
                  "Play the animation in a window, one epoch per fast time, instead of writing it "
                  "(needs a display; no --output)")
        ->excludes("--output");
    cmd->footer(
        "Resolutions:\n" + resolution_help() +
        "\nOutput endings: png, jpg, svg, pdf (still image); mp4, gif (animation; MP4 needs ffmpeg).\n\n"
        "Examples:\n"
        "  orvanta-cli dsa case/*.edf -o case.png\n"
        "      20-minute DSA of channel L1 ending at minute 20, 1920x1080 PNG\n"
        "  orvanta-cli dsa case.edf -o case.pdf --channel R1 --start 45 --min-db -30 --max-db 10\n"
        "  orvanta-cli dsa case.edf -o small.png --resolution 720p --slow-time 10 --fast-time 2\n"
        "  orvanta-cli dsa case.edf -o case.mp4 --start 55 --sef --sound --freq-panel --time-panel "
        "--sef-panel\n"
        "      the display from minute 55 to the end, all four panels, SEF line and sound track\n"
        "  orvanta-cli dsa case.edf --play --start 55 --sef\n"
        "      the same display live in a window, one epoch every 2.5 s, until it is closed\n"
        "  orvanta-cli dsa case.edf -o smooth.png --estimate multitaper --nw 2 --tapers 3");
    cmd->callback([&run, opt] {
        check(*opt);
        run = [opt] { return run_dsa(*opt); };
    });
}
