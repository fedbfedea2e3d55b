// orvanta-cli annotations: every EDF+ annotation of a case as a CSV table.
#include <CLI/CLI.hpp>

#include <memory>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandRunner.h"
#include "render/AnnotationRequest.h"
#include "render/DSADisplay.h"

void add_annotations_command(CLI::App& app, CommandLine& line)
{
    // Shared, because CLI11 fills these fields while parsing, after this function has returned.
    // The callbacks below keep the options alive.
    auto opt = std::make_shared<RecordingOptions>();
    auto* cmd = app.add_subcommand(
        "annotations", "Write the EDF+ annotations of every file as a CSV table: onset (s, on the joined "
                       "recording's time axis), duration (s, empty when none) and text");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    add_join_option(*cmd, *opt);
    cmd->add_option("-o,--output", opt->output, "Output table, ending .csv")->required();
    add_console_options(*cmd, line);
    cmd->footer("Example:\n  orvanta-cli annotations case/*.edf -o events.csv");
    // Parsing only stores the work in line.run; nothing is read or written until the caller
    // invokes it. Since line is captured by reference, it must outlive the app's parsing and that
    // later call.
    cmd->callback([&line, opt] {
        line.run = [&line, opt] {
            CommandSteps steps;
            steps.name = "annotations";
            // A plain pointer, valid throughout run_command because the enclosing lambda holds
            // opt.
            steps.recording = opt.get();
            steps.applies_options = false;
            steps.submit = [](DSADisplay& renderer, ProgressSink*) { create_annotations_csv(renderer); };
            return run_command(line, steps);
        };
    });
}
