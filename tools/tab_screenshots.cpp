// Saves a picture of the window on each of its tabs, with a recording loaded and an
// output chosen, as the README shows them: tab_screenshots RECORDING OUTPUT_NAME DIR.
// Run it on a real X server (Xvfb) so that the pictures are what a user sees.
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <iostream>
#include <memory>
#include <string>

#include "gui/MainWindow.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"

namespace {
// Answers the dialogs with the given paths, as a user picking them would.
class FixedDialogs : public FileDialogs {
public:
    FixedDialogs(std::string input, std::string output) : input_(std::move(input)), output_(std::move(output))
    {
    }
    std::vector<std::string> get_open_file_names(QWidget*, const std::string&,
                                                 const std::vector<FileTypeFilter>&) override
    {
        return {input_};
    }
    std::optional<std::string> get_save_file_name(QWidget*, const std::vector<FileTypeFilter>&,
                                                  const std::string&) override
    {
        return output_;
    }

private:
    std::string input_, output_;
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: tab_screenshots RECORDING OUTPUT_NAME DIR\n";
        return 2;
    }
    QApplication app(argc, argv);
    const std::optional<std::string> ffmpeg = find_ffmpeg();
    auto renderer = std::make_unique<DSADisplay>();
    if (ffmpeg) renderer->set_ffmpeg_location(*ffmpeg);
    MainWindow window(std::move(renderer), ffmpeg, std::make_unique<FixedDialogs>(argv[1], argv[2]));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cerr << "tab_screenshots: the window was not shown\n";
        return 1;
    }
    window.input_button()->click();
    window.output_button()->click();
    const char* names[] = {"dsa", "spectrogram", "csv", "advanced"};
    for (int tab = 0; tab < window.notebook()->count(); ++tab) {
        window.notebook()->setCurrentIndex(tab);
        QTest::qWait(200);
        const std::string path = std::string(argv[3]) + "/window-" + names[tab] + "-tab.png";
        if (!window.grab().save(QString::fromStdString(path))) {
            std::cerr << "tab_screenshots: cannot write " << path << "\n";
            return 1;
        }
        std::cout << path << "\n";
    }
    return 0;
}
