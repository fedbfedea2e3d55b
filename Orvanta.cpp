// The window program: encoder discovery, the renderer, the main window, the main loop.
#include <QApplication>

#include <memory>

#include "files/LiveTemporaries.h"
#include "gui/MainWindow.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"

int main(int argc, char** argv)
{
    const std::optional<std::string> ffmpeg_location = find_ffmpeg();

    QApplication app(argc, argv);
    auto renderer = std::make_unique<DSADisplay>();
    // Every step that runs ffmpeg (MP4 writer, muxer) reads it from the renderer.
    if (ffmpeg_location) renderer->set_ffmpeg_location(*ffmpeg_location);

    // Stopped by a signal mid-write, leave no temporary file beside the output; the
    // window's destructor does the same however the window ends.
    remove_temporaries_on_termination_signals();
    MainWindow window(std::move(renderer), ffmpeg_location);
    window.show();
    return app.exec();
}
