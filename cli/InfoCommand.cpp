#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliOptions.h"
#include "recording/RecordingSummary.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"

namespace {
struct InfoOptions {
    std::vector<std::string> files;
    std::string join = "end";
};

int run_info(const InfoOptions& opt)
{
    // Loading goes the renderer's way, so the refused files, their reasons and the
    // notices about the joins read as they do for every other command.
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    apply_join_option(opt.join, renderer);
    // Headers and annotation signals only: neither output reads a sample.
    renderer.load_eeg_data(opt.files, SampleScope::none);
    if (!renderer.eegData) return 1;
    std::cout << recording_summary(*renderer.eegData) << annotation_summary(*renderer.eegData);
    return 0;
}
}  // namespace

void add_info_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<InfoOptions>();
    auto* cmd = app.add_subcommand(
        "info", "Print the channels, their labels, sample rates, samples and durations, "
                "which signal each channel choice takes, and the annotations (count and the first few)");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    add_join_option(*cmd, opt->join);
    cmd->callback([&run, opt] { run = [opt] { return run_info(*opt); }; });
}
