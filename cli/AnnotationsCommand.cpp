// orvanta-cli annotations: every EDF+ annotation of a case as a CSV table.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliOptions.h"
#include "render/AnnotationRequest.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"

namespace {
struct AnnotationsOptions {
    std::vector<std::string> files;
    std::string output;
    std::string join = "end";
};

int run_annotations(const AnnotationsOptions& opt)
{
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    apply_join_option(opt.join, renderer);
    // Headers and annotation signals only: neither output reads a sample.
    renderer.load_eeg_data(opt.files, SampleScope::none);
    if (!renderer.eegData) return 1;
    renderer.outputFileName = opt.output;
    create_annotations_csv(renderer);
    return exit_code(console);
}
}  // namespace

void add_annotations_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<AnnotationsOptions>();
    auto* cmd = app.add_subcommand(
        "annotations", "Write the EDF+ annotations of every file as a CSV table: onset (s, on the joined "
                       "recording's time axis), duration (s, empty when none) and text");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    add_join_option(*cmd, opt->join);
    cmd->add_option("-o,--output", opt->output, "Output table, ending .csv")->required();
    cmd->footer("Example:\n  orvanta-cli annotations case/*.edf -o events.csv");
    cmd->callback([&run, opt] { run = [opt] { return run_annotations(*opt); }; });
}
