// orvanta-cli trends: numbers per epoch of the whole recording, for statistics.
#include <CLI/CLI.hpp>

#include <memory>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "DisplayOptions.h"
#include "render/DSADisplay.h"
#include "render/TrendRequest.h"

namespace {
struct TrendsOptions {
    RecordingOptions recording = default_recording_options();
    DisplayOptions display;
    TrendRequest request;
};

void check(const TrendsOptions& opt)
{
    check_recording_options(opt.recording);
    const auto& e = opt.request.band_edges_hz;
    // The comparisons are negated so that NaN, for which both are false, is refused too. Equal
    // neighbours fail as well: 1,4,8,13,30 passes, while 1,4,4,13,30 stops at b = 2 because 4 > 4
    // is false. The b > 0 test keeps e[b - 1] from reading before the first edge.
    for (size_t b = 0; b < e.size(); ++b)
        if (!(e[b] >= 0) || (b > 0 && !(e[b] > e[b - 1])))
            throw CLI::ValidationError("--band-edges", "five edges in Hz, at least 0 and ascending");
}

int run_trends(const CommandLine& line, const TrendsOptions& opt)
{
    CommandSteps steps;
    steps.name = "trends";
    steps.recording = &opt.recording;
    // The channels are read in order from the files; the artefact summary reads them whole.
    steps.configure = [&opt](DSADisplay& renderer) { apply_display_options(opt.display, renderer); };
    // The step's signature has a progress sink, but it is left unnamed and not handed on, so the
    // table runs without one from here.
    steps.submit = [&opt](DSADisplay& renderer, ProgressSink*) { submit_trend_table(renderer, opt.request); };
    steps.request = [&opt] {
        // Starts as an explicit object, since a default json value is null and would stay null if
        // no field were added.
        nlohmann::json request = nlohmann::json::object();
        add_request_record(request, advanced_request_fields(), opt.recording.advanced);
        add_request_record(request, trend_request_fields(), opt.request);
        return request;
    };
    return run_command(line, steps);
}
}  // namespace

void add_trends_command(CLI::App& app, CommandLine& line)
{
    // The parser stores values in this object after the function returns; the shared pointer
    // copied into the callback keeps it alive until then.
    auto opt = std::make_shared<TrendsOptions>();
    auto* cmd = app.add_subcommand(
        "trends", "Write one row per epoch of the whole recording: edge and peak frequencies, band powers "
                  "and the burst suppression ratio, as a CSV table");
    add_recording_options(*cmd, opt->recording, "Output table, ending .csv", {"--fast-time", "--estimate"});
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    add_console_options(*cmd, line);
    add_display_options(*cmd, opt->display, true);
    FieldOptions fields = add_request_options(*cmd, opt->request, trend_request_fields());
    // The options are looked up by flag name, so a flag renamed in the field table must be renamed
    // here too. A threshold of 0 is allowed, but the two durations must be above 0; the parser
    // applies these limits before check() runs.
    fields.at("--bsr-threshold")->check(CLI::NonNegativeNumber);
    fields.at("--bsr-min-duration")->check(CLI::PositiveNumber);
    fields.at("--bsr-window")->check(CLI::PositiveNumber);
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
    cmd->callback([&line, opt] {
        check(*opt);
        // line.run takes its own share of opt, so the options stay valid when the work starts
        // after parsing.
        line.run = [&line, opt] { return run_trends(line, *opt); };
    });
}
