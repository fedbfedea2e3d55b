// orvanta-cli csv: the CSV tab's two buttons.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "CliCommands.h"
#include "CliOptions.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"

namespace {
struct CSVOptions {
    RecordingOptions recording = default_recording_options();
    CSVRequest request = initial_csv_request(DSADisplay());
    std::string table = "dsa";  // "dsa" or "time"
};

int run_csv(const CSVOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    // One window: its samples are read from the files when it is drawn.
    if (!load_recording(opt.recording, renderer, SampleScope::none)) return 1;
    if (!apply_recording_options(opt.recording, renderer)) return 1;
    if (opt.table == "dsa")
        submit_dsa_csv(renderer, opt.request);
    else
        submit_time_csv(renderer, opt.request);
    return finish_command(
        exit_code(console), opt.recording.record, renderer,
        {{"command", "csv"}, {"table", opt.table}, {"start_time_min", opt.request.start_time}});
}
}  // namespace

void add_csv_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<CSVOptions>();
    auto* cmd = app.add_subcommand(
        "csv", "Write the DSA matrix (dB) or the channel's samples (uV) of the slow window as a CSV table "
               "(the CSV tab's buttons)");
    add_recording_options(*cmd, opt->recording, opt->request.start_time, "Output table, ending .csv",
                          "Start time, minutes; the dsa window ends here, the time window begins here");
    add_estimate_options(*cmd, opt->recording.estimate);
    add_record_option(*cmd, opt->recording.record);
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
    cmd->callback([&run, opt] {
        check_recording_options(opt->recording);
        run = [opt] { return run_csv(*opt); };
    });
}
