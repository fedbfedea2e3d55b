// orvanta-cli dsa: the DSA tab's "Generate DSA" for a still image.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "CliCommands.h"
#include "CliOptions.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/WindowFields.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/Resolutions.h"

namespace {
struct DSAOptions {
    RecordingOptions recording = default_recording_options();
    std::string resolution{kDefaultResolution};
    DSARequest request = initial_dsa_request(DSADisplay());
};

// What the window lets through but no image can be drawn with: checked before the
// files are loaded, reading the fields as submit_dsa will.
void check(DSAOptions& opt)
{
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
    if (!load_recording(opt.recording, renderer)) return 1;
    if (!apply_recording_options(opt.recording, renderer)) return 1;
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
        "dsa", "Draw the DSA of the slow window that ends at the start time, as a still image "
               "(the DSA tab's \"Generate DSA\")");
    add_recording_options(*cmd, opt->recording, opt->request.start_time,
                          "Output image: .png, .jpg, .svg or .pdf",
                          "Start time, minutes from the recording's start; the window ends here");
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
    cmd->add_option("--time-amplitude", opt->recording.advanced.time_amplitude_uV,
                    "Half-height of an animation's time trace, uV")
        ->capture_default_str()
        ->type_name("UV");
    cmd->footer(
        "Resolutions:\n" + resolution_help() +
        "\nOutput endings: png, jpg, svg, pdf (still image). mp4 and gif animations are not available here "
        "yet.\n\n"
        "Examples:\n"
        "  orvanta-cli dsa case/*.edf -o case.png\n"
        "      20-minute DSA of channel L1 ending at minute 20, 1920x1080 PNG\n"
        "  orvanta-cli dsa case.edf -o case.pdf --channel R1 --start 45 --min-db -30 --max-db 10\n"
        "  orvanta-cli dsa case.edf -o small.png --resolution 720p --slow-time 10 --fast-time 2\n"
        "  orvanta-cli dsa case.edf -o smooth.png --estimate multitaper --nw 2 --tapers 3");
    cmd->callback([&run, opt] {
        check(*opt);
        run = [opt] { return run_dsa(*opt); };
    });
}
