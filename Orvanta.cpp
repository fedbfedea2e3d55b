// The window program: encoder discovery, the renderer, the main window, the main loop.
#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/LiveTemporaries.h"
#include "gui/MainWindow.h"
#include "gui/WindowIcon.h"
#include "live/DisplayCheck.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"
#include "render/DeterministicHashes.h"
#include "render/QtMessageFilter.h"
#include "settings/Version.h"

namespace {
const char* const kUsage =
    "Usage: orvanta [FILE...]\n"
    "       orvanta --help | --version\n"
    "\n"
    "Opens Orvanta's window. EDF or BDF files named here are loaded as if picked with\n"
    "\"Select Input\". For the same work without a window, see orvanta-cli --help.\n"
    "\n"
    "  -h, --help     print this text and exit\n"
    "  -v, --version  print the version and exit\n";
}  // namespace

int main(int argc, char** argv)
{
    // Answered before anything needs a display, so that they work anywhere.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            std::cout << "orvanta " << kOrvantaVersion << "\n";
            return 0;
        }
    }
    if (const auto problem = display_problem("Orvanta", false)) {
        std::cerr << "orvanta: " << *problem << "\n"
                  << "For work without a window, use orvanta-cli (orvanta-cli --help).\n";
        return 1;
    }

    const std::optional<std::string> ffmpeg_location = find_ffmpeg();

    drop_runtime_dir_warning();
    use_deterministic_hashes();
    QApplication app(argc, argv);
    app.setWindowIcon(orvanta_icon());
    // Qt has taken its own options (-platform, -style, ...) out; what begins with "-" now
    // is no file.
    std::vector<std::string> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith('-')) {
            std::cerr << "orvanta: unknown option '" << arguments[i].toStdString() << "'\n\n" << kUsage;
            return 2;
        }
        files.push_back(arguments[i].toStdString());
    }

    auto renderer = std::make_unique<DSADisplay>();
    // Every step that runs ffmpeg (MP4 writer, muxer) reads it from the renderer.
    if (ffmpeg_location) renderer->set_ffmpeg_location(*ffmpeg_location);

    // Stopped by a signal mid-write, leave no temporary file beside the output; the
    // window's destructor does the same however the window ends.
    remove_temporaries_on_termination_signals();
    MainWindow window(std::move(renderer), ffmpeg_location);
    window.show();
    if (!files.empty()) window.load_input_files(files);
    return app.exec();
}
