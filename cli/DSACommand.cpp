// orvanta-cli dsa: the DSA tab's "Generate DSA": a still image or an animation by the ending.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "DisplayOptions.h"
#include "live/LiveAnimationPlayer.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/WindowFields.h"
#include "settings/FileEnding.h"
#include "settings/Resolutions.h"

namespace {
// Everything the dsa line can set. Parsing writes straight into these fields, so their starting
// values are the command's defaults; the request's come from a freshly made DSADisplay.
struct DSAOptions {
    RecordingOptions recording = default_recording_options();
    DisplayOptions display;
    std::string resolution{kDefaultResolution};
    DSARequest request = initial_dsa_request(DSADisplay());
    // Kept outside the request, so it is handed to the renderer and added to the record
    // separately.
    bool sef_panel = false;  // the SEF history panel, which no window control reaches
};

// What the window lets through but no image can be drawn with: checked before the
// files are loaded, reading the fields as submit_dsa will.
void check(DSAOptions& opt)
{
    // --output is registered as optional because of --play, so the rule that one of them must be
    // given is enforced here.
    if (opt.recording.output.empty() && !opt.request.play_live) throw CLI::RequiredError("--output");
    check_recording_options(opt.recording);
    check_percentiles(opt.request.db_low_percentile, opt.request.db_high_percentile);
    // The name returned replaces the typed one, so the renderer and the record both get the same
    // form.
    opt.resolution = resolution_name(opt.resolution);
    const DSARequest& request = opt.request;
    // The values read here serve only the range checks; the request keeps its fields as they were
    // given.
    const int min_db = read_truncated_option(kMinDbLabel, request.min_db);
    const int max_db = read_truncated_option(kMaxDbLabel, request.max_db);
    for (const auto& [value, name] : {std::pair{min_db, "--min-db"}, std::pair{max_db, "--max-db"}})
        if (std::abs(value) > 1'000'000) throw CLI::ValidationError(name, "out of range");
    for (const auto& [label, text, name] :
         {std::tuple{kAxisFontSizeLabel, request.axis_font_size, "--font-size"},
          std::tuple{kTickFontSizeLabel, request.tick_font_size, "--tick-size"}}) {
        // Both limits are allowed: 1 and 500 pass, 0 and 501 are usage errors that name the
        // option.
        const int size = read_integer_option(label, text);
        if (size < 1 || size > 500) throw CLI::ValidationError(name, "must be 1 to 500 points");
    }
    const double amplitude = read_real_option(kTimeAmplitudeLabel, opt.recording.advanced.time_amplitude_uV);
    // Written as a negated comparison so that NaN is refused too: NaN > 1e6 would be false and let
    // it through.
    if (!(amplitude <= 1e6)) throw CLI::ValidationError("--time-amplitude", "out of range");
}

// Fills in the steps and hands them to run_command, which calls them in its own order. The steps
// hold references to opt and to the local player, so they must not be kept beyond this call.
int run_dsa(const CommandLine& line, const DSAOptions& opt)
{
    // Declared out here because the renderer is given only a plain pointer: created inside
    // prepare, the player has to last until run_command has returned. It stays null without
    // --play.
    std::unique_ptr<LiveAnimationPlayer> player;
    CommandSteps steps;
    steps.name = "dsa";
    steps.recording = &opt.recording;
    steps.finds_ffmpeg = true;
    // A live run has no output file, so the runner must not look for one at the end.
    steps.writes_output = !opt.request.play_live;
    steps.prepare = [&](DSADisplay& renderer) {
        // Comes before the player is made, since the player is constructed from these same render
        // settings and would otherwise see the old resolution.
        apply_resolution(renderer.graphicsSettings.renderSettings, opt.resolution);
        // A live window only for --play; every other run writes a file and shows nothing.
        if (opt.request.play_live) {
            player = std::make_unique<LiveAnimationPlayer>(renderer.graphicsSettings.renderSettings);
            renderer.set_animation_player(player.get());
        }
    };
    steps.configure = [&opt](DSADisplay& renderer) {
        // Set on the renderer directly, before submit, as the request does not carry it.
        renderer.do_spectral_edge_frequency = opt.sef_panel;
        apply_display_options(opt.display, renderer, false);  // the request prints the artefact counts
    };
    steps.submit = [&opt](DSADisplay& renderer, ProgressSink* progress) {
        submit_dsa(renderer, opt.request, progress);
    };
    steps.request = [&opt] {
        // The two values that the field tables do not supply are put in by hand; the tables then
        // add the advanced fields and the request's own. An option held outside those tables has
        // to be added here to reach the record.
        nlohmann::json request = {{"resolution", opt.resolution}, {"sef_panel", opt.sef_panel}};
        add_request_record(request, advanced_request_fields(), opt.recording.advanced);
        add_request_record(request, dsa_request_fields(), opt.request);
        return request;
    };
    return run_command(line, steps);
}
}  // namespace

void add_dsa_command(CLI::App& app, CommandLine& line)
{
    // Shared because the parser writes into these options after this function has returned; the
    // callback and the stored run each hold a copy of the pointer.
    auto opt = std::make_shared<DSAOptions>();
    auto* cmd = app.add_subcommand(
        "dsa", "Draw the DSA of the slow window that ends at the start time as a still image, or "
               "animate it from the start time to the end, one epoch per frame (the DSA tab's "
               "\"Generate DSA\")");
    add_recording_options(*cmd, opt->recording,
                          "Output: .png, .jpg, .svg or .pdf (image), .mp4 or .gif (animation)",
                          {"--slow-time", "--fast-time", "--estimate", "--time-amplitude"});
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    add_console_options(*cmd, line);
    // true adds the artefact flags and criteria as well; their detection switch is copied into the
    // request in the callback below.
    add_display_options(*cmd, opt->display, true);
    cmd->add_option("--resolution", opt->resolution,
                    "Image size: 360p, 480p, 720p, 1080p, 1440p, 4k or a menu name (below)")
        ->capture_default_str()
        ->type_name("NAME");
    // The returned options are kept by name so that --play can be tied to --output further down.
    const FieldOptions fields = add_request_options(*cmd, opt->request, dsa_request_fields());
    add_db_range_option(*cmd, opt->request.auto_db_range);
    add_title_option(*cmd, opt->request.show_title);
    cmd->add_flag("--sef-panel", opt->sef_panel, "Animation: a panel with the SEF's history");
    // Not the window's: no control of it plays an animation live.
    cmd->get_option("--output")->required(false);
    // Giving both is a parse error. Together with the test in check, exactly one of the two must
    // be on the line.
    fields.at("--play")->excludes("--output");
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
    // Runs once the line has been parsed. It only completes and checks the options and stores the
    // work; the drawing happens when line.run is called, so line has to outlive the parser's use
    // of this callback.
    cmd->callback([&line, opt] {
        // The request carries the display as the window's menu and box do.
        opt->request.display = opt->display.display;
        // The flag is parsed into the display settings while the request has its own field, so it
        // is copied before the request is checked, run or recorded.
        opt->request.artefacts = opt->display.settings.detect_artefacts;
        // Throws CLI11 errors, so a bad value ends the line as a usage error before line.run is
        // set.
        check(*opt);
        line.run = [&line, opt] { return run_dsa(line, *opt); };
    });
}
