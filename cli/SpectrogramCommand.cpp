// orvanta-cli spectrogram: the Spectrogram tab's "Generate 3D Spectrogram".
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

#include "CliCommands.h"
#include "CliOptions.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"
#include "render/SpectrogramRequest.h"
#include "render/WindowFields.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/Resolutions.h"

namespace {
struct SpectrogramOptions {
    RecordingOptions recording = default_recording_options();
    std::string resolution{kDefaultResolution};
    SpectrogramRequest request = initial_spectrogram_request(DSADisplay());
    // What the DSA tab would have written; the 3D outputs read them from the settings.
    std::string min_db = "-40", max_db = "5", axis_font_size = "18";
};

// Bad usage before any file is read: every field read as submit_spectrogram will.
void check(SpectrogramOptions& opt)
{
    check_recording_options(opt.recording);
    opt.resolution = resolution_name(opt.resolution);
    const SpectrogramRequest& r = opt.request;
    for (const auto& [label, text] :
         {std::pair{kStartElevationLabel, r.start_elevation}, std::pair{kStartAzimuthLabel, r.start_azimuth},
          std::pair{kEndElevationLabel, r.end_elevation}, std::pair{kEndAzimuthLabel, r.end_azimuth},
          std::pair{kFloorHeightLabel, r.floor_height}})
        read_real_option(label, text);
    // Each point's median is taken over s x 5 s values, so the time grows with s^2 per
    // point (40: 5 s here); 100 already spans the default window of 101 bins and 480
    // epochs, and far larger values would run for hours.
    const int smoothing = read_integer_option(kSmoothingRadiusLabel, r.smoothing_radius);
    if (smoothing > 100) throw CLI::ValidationError("--smoothing", "must be at most 100");
    for (const auto& [label, text, name] :
         {std::tuple{kMinDbLabel, opt.min_db, "--min-db"}, std::tuple{kMaxDbLabel, opt.max_db, "--max-db"}})
        if (std::abs(read_truncated_option(label, text)) > 1'000'000)
            throw CLI::ValidationError(name, "out of range");
    const int size = read_integer_option(kAxisFontSizeLabel, opt.axis_font_size);
    if (size < 1 || size > 500) throw CLI::ValidationError("--font-size", "must be 1 to 500 points");
}

int run_spectrogram(const SpectrogramOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    RenderSettings& render = renderer.graphicsSettings.renderSettings;
    FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    apply_resolution(render, opt.resolution);
    freq.min_db_power = read_truncated_option(kMinDbLabel, opt.min_db);
    freq.max_db_power = read_truncated_option(kMaxDbLabel, opt.max_db);
    render.font_size = read_integer_option(kAxisFontSizeLabel, opt.axis_font_size);
    // One window: its samples are read from the files when it is drawn.
    if (!load_recording(opt.recording, renderer, SampleScope::none)) return 1;
    if (!apply_recording_options(opt.recording, renderer)) return 1;
    if (renderer.get_ouput_file_ending() == "mp4") {
        // As the window does at start-up; its lines go with the diagnostics.
        if (const auto ffmpeg = find_ffmpeg(FfmpegSearchEnvironment::from_process(), std::cerr))
            renderer.ffmpeg_location = *ffmpeg;
    }
    submit_spectrogram(renderer, opt.request, nullptr);
    const SpectrogramRequest& r = opt.request;
    return finish_command(exit_code(console), opt.recording.record, renderer,
                          {{"command", "spectrogram"},
                           {"start_time_min", r.start_time},
                           {"resolution", opt.resolution},
                           {"start_view", {{"elevation", r.start_elevation}, {"azimuth", r.start_azimuth}}},
                           {"end_view", {{"elevation", r.end_elevation}, {"azimuth", r.end_azimuth}}},
                           {"camera_returns", !r.no_angle_reset},
                           {"floor_height", r.floor_height},
                           {"smoothing_radius", r.smoothing_radius},
                           {"triangle_mesh", r.use_triangle_mesh},
                           {"closed_solid", r.closed_solid}});
}
}  // namespace

void add_spectrogram_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<SpectrogramOptions>();
    SpectrogramRequest& request = opt->request;
    auto* cmd = app.add_subcommand(
        "spectrogram",
        "Draw the slow window that ends at the start time as a 3D terrain of power over time and "
        "frequency: a still, a camera animation or an STL mesh (the Spectrogram tab's "
        "\"Generate 3D Spectrogram\")");
    add_recording_options(*cmd, opt->recording, request.start_time,
                          "Output: .png, .jpg, .svg, .pdf (still), .mp4, .gif (animation) or .stl (mesh)",
                          "Start time, minutes from the recording's start; the window ends here");
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    cmd->add_option("--resolution", opt->resolution,
                    "Image size: 360p, 480p, 720p, 1080p, 1440p, 4k or a menu name")
        ->capture_default_str()
        ->type_name("NAME");
    const std::tuple<const char*, std::string*, const char*, const char*> fields[] = {
        {"--start-azimuth", &request.start_azimuth, "Azimuth of the still's view and the animation's first",
         "DEG"},
        {"--start-elevation", &request.start_elevation, "Elevation of that view", "DEG"},
        {"--end-azimuth", &request.end_azimuth, "Azimuth the animation turns to", "DEG"},
        {"--end-elevation", &request.end_elevation, "Elevation the animation turns to", "DEG"},
        {"--floor-height", &request.floor_height, "How far below --min-db the terrain's floor lies, dB",
         "DB"},
        {"--smoothing", &request.smoothing_radius,
         "Median smoothing: a window of N frequency bins by 5N epochs; 0 for none, at most 100", "N"},
        {"--min-db", &opt->min_db, "Power of the colour scale's bottom, dB (truncated to whole dB)", "DB"},
        {"--max-db", &opt->max_db, "Power of the colour scale's top, dB (truncated to whole dB)", "DB"},
        {"--font-size", &opt->axis_font_size, "Axis label font size, points (1 to 500)", "PT"},
    };
    for (const auto& [name, text, help, type] : fields)
        cmd->add_option(name, *text, help)->capture_default_str()->type_name(type);
    cmd->add_flag("--no-angle-reset", request.no_angle_reset,
                  "Animation: stop at the end view (121 frames) instead of turning back (361 frames)");
    cmd->add_flag("--mesh", request.use_triangle_mesh,
                  "Draw a triangulated surface instead of a grid surface");
    cmd->add_flag("--solid", request.closed_solid,
                  "STL: a closed solid for 3D printing (walls and a base one unit below the floor)");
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
    cmd->callback([&run, opt] {
        check(*opt);
        run = [opt] { return run_spectrogram(*opt); };
    });
}
