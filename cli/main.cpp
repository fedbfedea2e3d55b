// orvanta-cli: the window's operations without the window, for batch work.
#include <CLI/CLI.hpp>
#include <QApplication>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandDocs.h"
#include "LivePlayback.h"
#include "files/LiveTemporaries.h"
#include "render/DeterministicHashes.h"
#include "render/QtMessageFilter.h"
#include "settings/FieldText.h"
#include "settings/Version.h"

namespace {
// What QApplication is given; it keeps references to them for its whole life.
int qt_argc = 1;
char* qt_argv[] = {const_cast<char*>("orvanta-cli"), nullptr};
}  // namespace

int run_command_line(const std::vector<std::string>& arguments)
{
    set_command_arguments(arguments);
    CLI::App app{"Orvanta: turn frontal EEG recordings (EDF) into density spectral arrays (DSA).\n"
                 "Every command reads the EDF files of one case, joined in sorted path order, and\n"
                 "starts from the window's defaults (channel L1, start 20 min, 20-minute window of\n"
                 "2.5 s epochs, 0 to 40 Hz, -40 to 5 dB, 1080p)."};
    app.name("orvanta-cli");
    app.set_version_flag("--version", std::string("orvanta-cli ") + kOrvantaVersion);
    app.require_subcommand(1);
    app.footer("Run 'orvanta-cli COMMAND --help' for the options of one command.\n\n"
               "Examples:\n"
               "  orvanta-cli info case/*.edf\n"
               "  orvanta-cli dsa case/*.edf -o case.png                 still DSA image, 1920x1080\n"
               "  orvanta-cli dsa case.edf -o case.svg --start 45 --channel R1\n"
               "  orvanta-cli dsa case.edf -o case.mp4 --start 55 --sef --sound  DSA video from minute 55\n"
               "  orvanta-cli csv case/*.edf -o case.csv                 DSA matrix as a table\n"
               "  orvanta-cli csv case.edf -o samples.csv --table time   the channel's samples in uV\n"
               "  orvanta-cli spectrogram case.edf -o terrain.png        3D terrain of the window\n"
               "  orvanta-cli spectrogram case.edf -o terrain.stl        the same as an STL mesh\n"
               "  orvanta-cli annotations case/*.edf -o events.csv       the EDF+ annotations\n"
               "  orvanta-cli trends case/*.edf -o trends.csv            SEF, band powers, BSR per epoch\n"
               "  orvanta-cli remake case.csv.json                       make a recorded output again\n\n"
               "Exit status: 0 output written, 1 the operation failed (message above), 2 bad usage.");
    // Stopped by a signal mid-write, leave no temporary file beside the output.
    remove_temporaries_on_termination_signals();
    CliRun run;
    add_info_command(app, run);
    add_dsa_command(app, run);
    add_csv_command(app, run);
    add_spectrogram_command(app, run);
    add_annotations_command(app, run);
    add_trends_command(app, run);
    add_remake_command(app, run);
    add_documentation_commands(app, run);

    try {
        // CLI11 takes a vector of arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    // Drawing needs a QApplication; without a display it runs on the offscreen platform.
    // The tables and the summary draw nothing and start faster without it. Only --play
    // shows a window, on the display that the environment names.
    std::unique_ptr<QApplication> qt;
    if (app.got_subcommand("dsa") || app.got_subcommand("spectrogram")) {
        if (app.got_subcommand("dsa") && app.get_subcommand("dsa")->count("--play") > 0) {
            if (const auto problem = live_display_problem()) {
                std::cerr << "Error: " << *problem << std::endl;
                return 1;
            }
        } else if (!std::getenv("QT_QPA_PLATFORM")) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        drop_runtime_dir_warning();
        use_deterministic_hashes();
        if (!QApplication::instance()) qt = std::make_unique<QApplication>(qt_argc, qt_argv);
    }
    try {
        return run();
    } catch (const FieldError& e) {
        std::cerr << "Error: " << usage_text(e) << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
}

int main(int argc, char** argv) { return run_command_line(std::vector<std::string>(argv + 1, argv + argc)); }
