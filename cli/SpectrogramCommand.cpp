// orvanta-cli spectrogram: the Spectrogram tab's "Generate 3D Spectrogram".
#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "render/DSADisplay.h"
#include "render/SpectrogramRequest.h"
#include "render/WindowFields.h"
#include "settings/Resolutions.h"

namespace {
// The numbers stay as typed text: check() parses them to turn away bad input, and the steps of
// run_spectrogram parse or hand on the same strings later.
struct SpectrogramOptions {
    RecordingOptions recording = default_recording_options();
    std::string resolution{kDefaultResolution};
    SpectrogramRequest request = initial_spectrogram_request(DSADisplay());
    // What the DSA tab would have written; the 3D outputs read them from the settings.
    std::string min_db = "-40", max_db = "5", axis_font_size = "18";
    PictureChoices picture;  // --db-range, its percentiles and --clock-time
};

// Bad usage before any file is read: every field read as submit_spectrogram will.
void check(SpectrogramOptions& opt)
{
    check_recording_options(opt.recording);
    check_percentiles(opt.picture.low_percentile, opt.picture.high_percentile);
    // The typed name is replaced by what the lookup returns, so apply_resolution and the request
    // record both get that form; this is why opt is not const here.
    opt.resolution = resolution_name(opt.resolution);
    const SpectrogramRequest& r = opt.request;
    // The parsed numbers are dropped: the calls are here to reject text that cannot be read, while
    // submit_spectrogram gets the strings themselves.
    for (const auto& [label, text] :
         {std::pair{kStartElevationLabel, r.start_elevation}, std::pair{kStartAzimuthLabel, r.start_azimuth},
          std::pair{kEndElevationLabel, r.end_elevation}, std::pair{kEndAzimuthLabel, r.end_azimuth},
          std::pair{kFloorHeightLabel, r.floor_height}})
        read_real_option(label, text);
    // Each point's median is taken over s x 5 s values, so the time grows with s^2 per
    // point (40: 5 s here); 100 already spans the default window of 101 bins and 480
    // epochs, and far larger values would run for hours.
    const int smoothing = read_integer_option(kSmoothingRadiusLabel, r.smoothing_radius);
    // By that square law 100 costs (100 / 40)^2 = 6.25 times as much as 40, roughly 31 s instead
    // of 5 s.
    if (smoothing > 100) throw CLI::ValidationError("--smoothing", "must be at most 100");
    // The label goes to the parser and the flag name into the range error. The limit applies after
    // truncation and to both signs, so 1000000.9 passes as 1000000 and -1000001 is refused.
    for (const auto& [label, text, name] :
         {std::tuple{kMinDbLabel, opt.min_db, "--min-db"}, std::tuple{kMaxDbLabel, opt.max_db, "--max-db"}})
        if (std::abs(read_truncated_option(label, text)) > 1'000'000)
            throw CLI::ValidationError(name, "out of range");
    const int size = read_integer_option(kAxisFontSizeLabel, opt.axis_font_size);
    if (size < 1 || size > 500) throw CLI::ValidationError("--font-size", "must be 1 to 500 points");
}

int run_spectrogram(const CommandLine& line, const SpectrogramOptions& opt)
{
    // The lambdas below hold opt by reference; this works because run_command is called before
    // this function returns and the caller keeps opt alive.
    CommandSteps steps;
    steps.name = "spectrogram";
    steps.recording = &opt.recording;
    steps.finds_ffmpeg = true;
    steps.prepare = [&opt](DSADisplay& renderer) {
        RenderSettings& render = renderer.graphicsSettings.renderSettings;
        FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
        apply_resolution(render, opt.resolution);
        // These strings went through the same readers in check(), so the range limits there also
        // bound what reaches the settings here.
        freq.min_db_power = read_truncated_option(kMinDbLabel, opt.min_db);
        freq.max_db_power = read_truncated_option(kMaxDbLabel, opt.max_db);
        render.font_size = read_integer_option(kAxisFontSizeLabel, opt.axis_font_size);
        apply_picture_choices(renderer, opt.picture);
    };
    steps.submit = [&opt](DSADisplay& renderer, ProgressSink* progress) {
        submit_spectrogram(renderer, opt.request, progress);
    };
    steps.request = [&opt] {
        // The double braces matter: they make an object with one key, where a single pair would
        // make an array of two strings. The field tables then add their entries to it.
        nlohmann::json request = {{"resolution", opt.resolution}};
        add_request_record(request, advanced_request_fields(), opt.recording.advanced);
        add_request_record(request, spectrogram_request_fields(), opt.request);
        return request;
    };
    return run_command(line, steps);
}
}  // namespace

void add_spectrogram_command(CLI::App& app, CommandLine& line)
{
    // Shared ownership, because the parser writes into these fields after this function has
    // returned. The callback below holds a copy, which keeps them alive as long as the subcommand.
    auto opt = std::make_shared<SpectrogramOptions>();
    auto* cmd = app.add_subcommand(
        "spectrogram",
        "Draw the slow window that ends at the start time as a 3D terrain of power over time and "
        "frequency: a still, a camera animation or an STL mesh (the Spectrogram tab's "
        "\"Generate 3D Spectrogram\")");
    add_recording_options(*cmd, opt->recording,
                          "Output: .png, .jpg, .svg, .pdf (still), .mp4, .gif (animation) or .stl (mesh)");
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    add_console_options(*cmd, line);
    cmd->add_option("--resolution", opt->resolution,
                    "Image size: 360p, 480p, 720p, 1080p, 1440p, 4k or a menu name")
        ->capture_default_str()
        ->type_name("NAME");
    // The same field table serves the options here and the request record in run_spectrogram, so a
    // field added to it reaches both.
    add_request_options(*cmd, opt->request, spectrogram_request_fields());
    add_picture_options(*cmd, opt->picture);
    // What the DSA tab would have written: the 3D outputs read them from the settings,
    // so the record shows them there.
    const std::tuple<const char*, std::string*, const char*, const char*> dsa_fields[] = {
        {"--min-db", &opt->min_db, "Power of the colour scale's bottom, dB (truncated to whole dB)", "DB"},
        {"--max-db", &opt->max_db, "Power of the colour scale's top, dB (truncated to whole dB)", "DB"},
        {"--font-size", &opt->axis_font_size, "Axis label font size, points (1 to 500)", "PT"},
    };
    for (const auto& [name, text, help, type] : dsa_fields) add_field_option(*cmd, name, help, type, *text);
    cmd->footer(
        "Resolutions:\n" + resolution_help() +
        "\nThe output's ending picks the output: png, jpg, svg, pdf a still from the start view; mp4, gif "
        "the\ncamera's flight from the start view to the end view (and back unless --no-angle-reset); stl "
        "the\nterrain as a mesh (x time in minutes, y frequency in Hz, z dB above the floor).\n\n"
        "Examples:\n"
        "  orvanta-cli spectrogram case.edf -o terrain.png\n"
        "      the 20 minutes ending at minute 20, seen from elevation 45, azimuth 30, 1920x1080\n"
        "  orvanta-cli spectrogram case.edf -o flight.mp4 --start 40 --mesh --smoothing 1\n"
        "  orvanta-cli spectrogram case.edf -o terrain.stl --solid --floor-height 5");
    // Runs as part of parsing, after the options are filled in. check() comes first, so a bad
    // value throws before line.run is set; the rendering itself waits until line.run is called.
    cmd->callback([&line, opt] {
        check(*opt);
        line.run = [&line, opt] { return run_spectrogram(line, *opt); };
    });
}
