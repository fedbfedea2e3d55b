// orvanta-cli dsa: the DSA tab's "Generate DSA" for a still image.
#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>
#include <string>

#include "CliCommands.h"
#include "CliOptions.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/Resolutions.h"

namespace {
struct DSAOptions {
    RecordingOptions recording;
    std::string resolution{kDefaultResolution};
    double min_db = -40;       // the tab's floating-point fields, truncated toward zero
    double max_db = 5;
    int font_size = 18;
    int tick_size = 14;
    double time_amplitude = 40;
};

void check(DSAOptions& opt)
{
    check_recording_options(opt.recording);
    opt.resolution = resolution_name(opt.resolution);
    for (const auto& [value, name] : {std::pair{opt.min_db, "--min-db"}, std::pair{opt.max_db, "--max-db"},
                                      std::pair{opt.time_amplitude, "--time-amplitude"}})
        if (!std::isfinite(value) || std::fabs(value) > 1e6) throw CLI::ValidationError(name, "out of range");
    if (!(std::trunc(opt.min_db) < std::trunc(opt.max_db)))
        throw CLI::ValidationError("--min-db", "must be below --max-db (both are truncated to whole dB)");
}

int run_dsa(const DSAOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    apply_recording_options(opt.recording, renderer);
    auto& graphics = renderer.graphicsSettings;
    apply_resolution(graphics.renderSettings, opt.resolution);
    graphics.frequencyDomainParameters.min_db_power = static_cast<int>(std::trunc(opt.min_db));
    graphics.frequencyDomainParameters.max_db_power = static_cast<int>(std::trunc(opt.max_db));
    graphics.renderSettings.font_size = opt.font_size;
    graphics.renderSettings.tick_size = opt.tick_size;
    graphics.timeDomainParameters.time_amplitude = opt.time_amplitude;

    // The ending is checked before loading, so a wrong name fails at once.
    const std::string ending = renderer.get_ouput_file_ending();
    if (ending == "mp4" || ending == "gif") {
        console.broadcast("DSA animations (." + ending + ") are not available in orvanta-cli yet; "
                          "use a still image ending: png, jpg, svg or pdf.", "error");
        return 1;
    }
    if (ending != "png" && ending != "jpg" && ending != "svg" && ending != "pdf") {
        console.broadcast("File ending '." + ending + "' is not supported.", "error");
        return 1;
    }
    if (!load_recording(opt.recording, renderer)) return 1;
    renderer.create_dsa_image(opt.recording.start_min);
    return exit_code(console);
}
}

void add_dsa_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<DSAOptions>();
    auto* cmd = app.add_subcommand(
        "dsa", "Draw the DSA of the slow window that ends at the start time, as a still image "
               "(the DSA tab's \"Generate DSA\")");
    add_recording_options(*cmd, opt->recording, "Output image: .png, .jpg, .svg or .pdf",
                          "Start time, minutes from the recording's start; the window ends here");
    cmd->add_option("--resolution", opt->resolution,
                    "Image size: 360p, 480p, 720p, 1080p, 1440p, 4k or a menu name (below)")
        ->capture_default_str()
        ->type_name("NAME");
    cmd->add_option("--min-db", opt->min_db, "Bottom of the colour scale, dB (truncated to whole dB)")
        ->capture_default_str()
        ->type_name("DB");
    cmd->add_option("--max-db", opt->max_db, "Top of the colour scale, dB (truncated to whole dB)")
        ->type_name("DB")
        ->capture_default_str();
    cmd->add_option("--font-size", opt->font_size, "Axis label font size, points (1 to 500)")
        ->capture_default_str()
        ->type_name("PT")
        ->check(CLI::Range(1, 500).description(""));
    cmd->add_option("--tick-size", opt->tick_size, "Tick label font size of animations, points (1 to 500)")
        ->capture_default_str()
        ->type_name("PT")
        ->check(CLI::Range(1, 500).description(""));
    cmd->add_option("--time-amplitude", opt->time_amplitude, "Half-height of an animation's time trace, uV")
        ->capture_default_str()
        ->type_name("UV")
        ->check(CLI::PositiveNumber.description(""));
    cmd->footer(
        "Resolutions:\n" + resolution_help() +
        "\nOutput endings: png, jpg, svg, pdf (still image). mp4 and gif animations are not available here "
        "yet.\n\n"
        "Examples:\n"
        "  orvanta-cli dsa case/*.edf -o case.png\n"
        "      20-minute DSA of channel L1 ending at minute 20, 1920x1080 PNG\n"
        "  orvanta-cli dsa case.edf -o case.pdf --channel R1 --start 45 --min-db -30 --max-db 10\n"
        "  orvanta-cli dsa case.edf -o small.png --resolution 720p --slow-time 10 --fast-time 2");
    cmd->callback([&run, opt] {
        check(*opt);
        run = [opt] { return run_dsa(*opt); };
    });
}
