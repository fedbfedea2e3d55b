// orvanta-cli csv: the CSV tab's two buttons.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "DisplayOptions.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"

namespace {
// What the parser fills in for one csv command. The request starts from a freshly built
// DSADisplay, so an option left out keeps the value that display gives.
struct CSVOptions {
    RecordingOptions recording = default_recording_options();
    DisplayOptions display;
    CSVRequest request = initial_csv_request(DSADisplay());
    std::string table = "dsa";  // "dsa" or "time"
};

// Describes the command as steps and hands them to run_command. The steps hold a pointer and
// references into `opt`, so it must outlive that call; the callback in add_csv_command keeps it
// alive.
int run_csv(const CommandLine& line, const CSVOptions& opt)
{
    CommandSteps steps;
    steps.name = "csv";
    steps.recording = &opt.recording;
    steps.configure = [&opt](DSADisplay& renderer) { apply_display_options(opt.display, renderer); };
    steps.submit = [&opt](DSADisplay& renderer, ProgressSink*) {
        if (opt.table == "dsa")
            submit_dsa_csv(renderer, opt.request);
        else
            submit_time_csv(renderer, opt.request);
    };
    // Built from the same field table that made the csv options, so a row added there reaches both
    // the command line and this record.
    steps.request = [&opt] {
        nlohmann::json request = {{"table", opt.table}};
        add_request_record(request, advanced_request_fields(), opt.recording.advanced);
        add_request_record(request, csv_request_fields(), opt.request);
        return request;
    };
    return run_command(line, steps);
}
}  // namespace

void add_csv_command(CLI::App& app, CommandLine& line)
{
    // Shared because parsing happens after this function has returned: the options below write
    // into this object, and the copy captured by the callback keeps it in existence until the run.
    auto opt = std::make_shared<CSVOptions>();
    auto* cmd = app.add_subcommand(
        "csv", "Write the DSA matrix (dB) or the channel's samples (uV) of the slow window as a CSV table "
               "(the CSV tab's buttons)");
    add_recording_options(*cmd, opt->recording, "Output table, ending .csv");
    add_request_options(*cmd, opt->request, csv_request_fields());
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
    add_console_options(*cmd, line);
    add_display_options(*cmd, opt->display, false);
    // The transform also stores the listed spelling, so "DSA" arrives as "dsa" and the exact
    // comparison in run_csv holds.
    cmd->add_option("--table", opt->table, "Which table (see below)")
        ->transform(CLI::IsMember({"dsa", "time"}, CLI::ignore_case))
        ->capture_default_str();
    cmd->footer(
        "Tables:\n"
        "  dsa   the DSA matrix in dB: one line per frequency bin (40 Hz down to 0 Hz), one column\n"
        "        per epoch of the slow window that ends at --start, oldest first\n"
        "  time  every sample of the channel in uV, from --start for --slow-time minutes, each with\n"
        "        its time in seconds from the start of the recording\n\n"
        "Examples:\n"
        "  orvanta-cli csv case/*.edf -o case_dsa.csv\n"
        "      DSA matrix of channel L1, the 20 minutes ending at minute 20\n"
        "  orvanta-cli csv case.edf -o case_samples.csv --table time --channel L2 --start 5 --slow-time 1\n"
        "      samples of L2 from minute 5 to minute 6, with their times in seconds");
    // Parsing only checks the number texts and stores the work; nothing is computed until `run` is
    // called. `line` is captured by reference and must outlive both.
    cmd->callback([&line, opt] {
        check_recording_options(opt->recording);
        line.run = [&line, opt] { return run_csv(line, *opt); };
    });
}
