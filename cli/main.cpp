// orvanta-cli: the window's operations without the window, for batch work.
#include <QApplication>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>

#include "CliCommands.h"

int main(int argc, char** argv)
{
    CLI::App app{"Orvanta: turn frontal EEG recordings (EDF) into density spectral arrays.\n"
                 "Every command reads the EDF files of one case, joined in sorted path order."};
    app.require_subcommand(1);
    CliRun run;
    add_info_command(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    // Drawing needs a QApplication; without a display it runs on the offscreen platform.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    try {
        return run();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
