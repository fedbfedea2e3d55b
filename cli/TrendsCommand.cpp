// orvanta-cli trends: numbers per epoch of the whole recording, for statistics.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliOptions.h"
#include "DisplayOptions.h"
#include "render/DSADisplay.h"
#include "render/TrendRequest.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/Resolutions.h"

namespace {
struct TrendsOptions {
    RecordingOptions recording = default_recording_options();
    DisplayOptions display;
    TrendRequest request;
    std::vector<double> band_edges{request.band_edges_hz.begin(), request.band_edges_hz.end()};
};

void check(TrendsOptions& opt)
{
    check_recording_options(opt.recording);
    const auto& e = opt.band_edges;
    for (size_t b = 0; b < e.size(); ++b)
        if (!(e[b] >= 0) || (b > 0 && !(e[b] > e[b - 1])))
            throw CLI::ValidationError("--band-edges", "five edges in Hz, at least 0 and ascending");
    for (size_t b = 0; b < e.size(); ++b) opt.request.band_edges_hz[b] = e[b];
}

int run_trends(const TrendsOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    if (!load_recording(opt.recording, renderer)) return 1;
    if (!apply_recording_options(opt.recording, renderer)) return 1;
    if (!apply_display_options(opt.display, renderer)) return 1;
    submit_trend_table(renderer, opt.request);
    const auto& burst = opt.request.burst;
    return finish_command(exit_code(console), opt.recording.record, renderer,
                          {{"command", "trends"},
                           {"band_edges_hz", opt.request.band_edges_hz},
                           {"bsr",
                            {{"threshold_uV", burst.threshold_uV},
                             {"min_duration_s", burst.min_duration_s},
                             {"window_s", burst.window_s}}}});
}
}  // namespace

void add_trends_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<TrendsOptions>();
    auto* cmd = app.add_subcommand(
        "trends", "Write one row per epoch of the whole recording: edge and peak frequencies, band powers "
                  "and the burst suppression ratio, as a CSV table");
    RecordingOptions& rec = opt->recording;
    cmd->add_option("files", rec.files, "EDF file(s) of one case, joined in sorted path order")
        ->required()
        ->type_name("EDF");
    cmd->add_option("-o,--output", rec.output, "Output table, ending .csv")->required()->type_name("FILE");
    std::vector<std::string> channels;
    for (const auto& entry : channel_map()) channels.push_back(entry.name);
    cmd->add_option("--channel", rec.channel, "EEG channel")
        ->capture_default_str()
        ->transform(CLI::IsMember(channels, CLI::ignore_case));
    cmd->add_option("--fast-time", rec.advanced.fast_time_s, "Length of one epoch (one row), seconds")
        ->capture_default_str()
        ->type_name("S");
    add_estimate_options(*cmd, rec.estimate);
    add_record_option(*cmd, rec.record);
    add_display_options(*cmd, opt->display, true);
    cmd->add_option(
           "--band-edges", opt->band_edges,
           "Lower edges of delta, theta, alpha, beta and gamma, Hz (gamma ends at the top bin, 40 Hz)")
        ->expected(5)
        ->delimiter(',')
        ->capture_default_str()
        ->type_name("HZ,HZ,HZ,HZ,HZ");
    cmd->add_option("--bsr-threshold", opt->request.burst.threshold_uV,
                    "Burst suppression: the EEG is suppressed within +- this, uV")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    cmd->add_option("--bsr-min-duration", opt->request.burst.min_duration_s,
                    "Burst suppression: for at least this long, seconds")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cmd->add_option("--bsr-window", opt->request.burst.window_s,
                    "Burst suppression: share of the preceding window of this length, seconds")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cmd->footer(
        "Columns (one row per whole epoch; an empty field where an epoch has no value):\n"
        "  Time (s)              start of the epoch, seconds from the start of the recording\n"
        "  SEF50, SEF80, SEF95   edge frequencies (Hz): the DSA's SEF rule at 50, 80 and 95 %\n"
        "  Peak (Hz)             bin of most power from the delta edge up\n"
        "  Total (dB)            10 log10 of the summed bin powers, delta edge to 40 Hz (the DSA's dB)\n"
        "  <band> (dB)           the same over each band; <band> (fraction) its share of the total\n"
        "  BSR (%)               share of the preceding 60 s within +-5 uV for at least 0.5 s\n\n"
        "Examples:\n"
        "  orvanta-cli trends case/*.edf -o trends.csv\n"
        "  orvanta-cli trends case.edf -o trends_r1.csv --channel R1 --estimate multitaper\n"
        "  orvanta-cli trends case.edf -o trends.csv --band-edges 1,4,8,13,30 --bsr-threshold 10");
    cmd->callback([&run, opt] {
        check(*opt);
        run = [opt] { return run_trends(*opt); };
    });
}
