// orvanta-cli info: what a case holds.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "recording/RecordingSummary.h"
#include "render/DSADisplay.h"

void add_info_command(CLI::App& app, CommandLine& line)
{
    auto opt = std::make_shared<RecordingOptions>();
    auto* cmd = app.add_subcommand(
        "info", "Print the channels, their labels, sample rates, samples and durations, "
                "which signal each channel choice takes, and the annotations (count and the first few)");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    add_join_option(*cmd, *opt);
    add_console_options(*cmd, line);
    cmd->callback([&line, opt] {
        line.run = [&line, opt] {
            // Loading goes the renderer's way, so the refused files, their reasons and the
            // notices about the joins read as they do for every other command.
            CommandSteps steps;
            steps.name = "info";
            steps.recording = opt.get();
            steps.applies_options = false;
            steps.writes_output = false;
            steps.submit = [](DSADisplay& renderer, ProgressSink*) {
                std::cout << recording_summary(*renderer.eegData) << annotation_summary(*renderer.eegData);
            };
            return run_command(line, steps);
        };
    });
}
