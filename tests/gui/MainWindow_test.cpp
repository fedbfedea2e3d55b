#include "gui/MainWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <deque>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "gui/TkStatus.h"
#include "gui/support/CaseFiles.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"

namespace {

// Answers the window's dialogs from queues and remembers what it was asked.
class ScriptedDialogs : public FileDialogs {
public:
    std::deque<std::vector<std::string>> open_answers;   // empty vector: cancel
    std::deque<std::optional<std::string>> save_answers; // none: cancel
    std::function<void()> before_open;                  // may throw

    std::string open_title;
    std::vector<FileTypeFilter> open_filters, save_filters;
    std::string save_extension;

    std::vector<std::string> get_open_file_names(QWidget*, const std::string& title,
                                                 const std::vector<FileTypeFilter>& filters) override
    {
        if (before_open) before_open();
        open_title = title;
        open_filters = filters;
        auto answer = open_answers.front();
        open_answers.pop_front();
        return answer;
    }
    std::optional<std::string> get_save_file_name(QWidget*, const std::vector<FileTypeFilter>& filters,
                                                  const std::string& default_extension) override
    {
        save_filters = filters;
        save_extension = default_extension;
        auto answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
};

struct WindowFixture {
    std::ostringstream console;
    ScriptedDialogs* dialogs;
    std::unique_ptr<MainWindow> window;

    explicit WindowFixture(std::optional<std::string> ffmpeg = std::string("/usr/bin/ffmpeg"))
    {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window = std::make_unique<MainWindow>(std::make_unique<DSADisplay>(), ffmpeg, std::move(scripted), console);
    }
    DSADisplay& renderer() { return window->renderer(); }
    QWidget* at(int row, int column) const
    {
        auto* item = window->grid()->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    }
};

// What the drop-down does when the user picks an entry, re-selection included.
void choose(QComboBox* menu, const QString& text)
{
    const int index = menu->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    menu->setCurrentIndex(index);
    emit menu->activated(index);
}

} // namespace

TEST(MainWindow, RowsHoldTheirLabelsFieldsAndButtons)
{
    WindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Orvanta v1.0.0");

    const char* labels[] = {"EDF File", "Output File", "Output Resolution", "EEG Channel", "Start Time (min)"};
    for (int row = 0; row < 5; ++row) {
        auto* label = qobject_cast<QLabel*>(f.at(row, 0));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), labels[row]);
        EXPECT_EQ(label->font().family(), "calibre");
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
    }

    EXPECT_EQ(f.at(0, 1), w.input_entry());
    EXPECT_EQ(f.at(1, 1), w.output_entry());
    EXPECT_EQ(f.at(4, 1), w.start_time_var().entry());
    for (QLineEdit* entry : {w.input_entry(), w.output_entry(), w.start_time_var().entry()}) {
        EXPECT_EQ(entry->font().pointSize(), 10);
        EXPECT_GE(entry->width(), QFontMetrics(entry->font()).horizontalAdvance(QLatin1Char('0')) * 75);
    }
    EXPECT_TRUE(w.input_entry()->isReadOnly());
    EXPECT_TRUE(w.output_entry()->isReadOnly());
    EXPECT_FALSE(w.start_time_var().entry()->isReadOnly());
    EXPECT_EQ(w.input_entry()->text(), "");
    EXPECT_EQ(w.output_entry()->text(), "");
    EXPECT_EQ(w.start_time_var().entry()->text(), "20.0");

    EXPECT_EQ(f.at(0, 2), w.input_button());
    EXPECT_EQ(f.at(1, 2), w.output_button());
    EXPECT_EQ(w.input_button()->text(), "Select Input");
    EXPECT_EQ(w.output_button()->text(), "Select Output");
    EXPECT_EQ(w.input_button()->font().pointSize(), 10);

    EXPECT_EQ(f.at(2, 1), w.resolution_menu());
    EXPECT_EQ(w.resolution_menu()->currentText(), "1080p (1920x1080)");
    QStringList resolution_entries;
    for (int i = 0; i < w.resolution_menu()->count(); ++i) resolution_entries << w.resolution_menu()->itemText(i);
    EXPECT_EQ(resolution_entries, QStringList({"360p (640x360)", "480p (640x480)", "720p (1280x720)",
                                               "1080p (1920x1080)", "2560x1440", "4K (3840x2160)"}));
    EXPECT_EQ(f.at(3, 1), w.channel_menu());
    QStringList channels;
    for (int i = 0; i < w.channel_menu()->count(); ++i) channels << w.channel_menu()->itemText(i);
    EXPECT_EQ(channels, QStringList({"L1", "L2", "R1", "R2"}));
    EXPECT_EQ(w.channel_menu()->currentText(), "L1");
}

TEST(MainWindow, NotebookStatusAndProgressRowsSpanTheGrid)
{
    WindowFixture f;
    MainWindow& w = *f.window;
    int row, column, row_span, column_span;

    w.grid()->getItemPosition(w.grid()->indexOf(w.notebook()), &row, &column, &row_span, &column_span);
    EXPECT_EQ(std::tie(row, column, column_span), std::make_tuple(5, 0, 3));
    ASSERT_EQ(w.notebook()->count(), 4);
    const char* captions[] = {"DSA", "Spectrogram", "CSV", "Advanced"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.notebook()->tabText(i), captions[i]);
        EXPECT_EQ(w.notebook()->widget(i), w.tab_frame(i));
    }
    auto* dsa_grid = qobject_cast<QGridLayout*>(w.tab_frame(0)->layout());
    ASSERT_NE(dsa_grid, nullptr);
    EXPECT_EQ(dsa_grid->columnMinimumWidth(2), 75);
    EXPECT_EQ(dsa_grid->columnStretch(2), 1);

    EXPECT_EQ(f.at(6, 1), w.status_label());
    EXPECT_EQ(w.status_label()->text(), "");

    w.grid()->getItemPosition(w.grid()->indexOf(w.progress_bar()), &row, &column, &row_span, &column_span);
    EXPECT_EQ(std::tie(row, column, column_span), std::make_tuple(7, 0, 3));
    EXPECT_EQ(w.progress_bar()->orientation(), Qt::Horizontal);
    EXPECT_EQ(w.progress_bar()->value(), 0);
    EXPECT_GT(w.progress_bar()->maximum(), 0);   // determinate
    EXPECT_EQ(f.renderer().broadcaster, &w.broadcaster());
}

TEST(MainWindow, ResolutionReachesTheSettingsAtStartUpAndOnEverySelection)
{
    WindowFixture f;
    auto& render = f.renderer().graphicsSettings.renderSettings;
    EXPECT_EQ(render.figure_size.width, 16);
    EXPECT_EQ(render.figure_size.height, 9);
    EXPECT_EQ(render.dpi, 120);

    choose(f.window->resolution_menu(), "480p (640x480)");
    EXPECT_EQ(render.figure_size.height, 12);
    EXPECT_EQ(render.dpi, 40);
    choose(f.window->resolution_menu(), "720p (1280x720)");
    EXPECT_EQ(render.figure_size.width, 16);
    EXPECT_EQ(render.figure_size.height, 9);
    EXPECT_EQ(render.dpi, 80);
    choose(f.window->resolution_menu(), "4K (3840x2160)");
    EXPECT_EQ(render.dpi, 240);

    // Re-selecting the current entry runs the handler again.
    render.dpi = 1;
    choose(f.window->resolution_menu(), "4K (3840x2160)");
    EXPECT_EQ(render.dpi, 240);
}

TEST(MainWindow, ChannelStaysZeroUntilASelection)
{
    WindowFixture f;
    EXPECT_EQ(f.renderer().processingSettings.channel_number, 0);
    choose(f.window->channel_menu(), "R1");
    EXPECT_EQ(f.renderer().processingSettings.channel_number, 2);
    choose(f.window->channel_menu(), "L2");
    EXPECT_EQ(f.renderer().processingSettings.channel_number, 1);
}

TEST(MainWindow, InputPickerShowsEachPathAndLoadsThePickedFiles)
{
    TempDir tmp;
    const std::string a = (tmp / "case_a.edf").string(), b = (tmp / "case_b.edf").string();
    write_case_file(a, 10);
    write_case_file(b, 20);

    WindowFixture f;
    f.dialogs->open_answers = {{b, a}, {a}, {}};

    f.window->input_button()->click();
    EXPECT_EQ(f.dialogs->open_title, "Select EDF Case File(s)");
    EXPECT_EQ(f.dialogs->open_filters, (std::vector<FileTypeFilter>{{"edf file", "*.edf"}, {"All files", "*.*"}}));
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), b + ";" + a + ";");
    EXPECT_EQ(f.window->status_label()->text(), "File Loaded");
    ASSERT_NE(f.renderer().eegData, nullptr);
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 30 * 256);

    f.window->input_button()->click();
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), a + ";");
    ASSERT_NE(f.renderer().eegData, nullptr);
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 10 * 256);
    const EEGArray* loaded = f.renderer().eegData.get();

    // A cancel keeps the entry: it still names the recording that stays loaded.
    f.window->input_button()->click();
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), a + ";");
    EXPECT_EQ(f.renderer().eegData.get(), loaded);
    EXPECT_EQ(f.window->status_label()->text(), "File Loaded");
}

TEST(MainWindow, InputPickerReportsAFailedLoadOnTheStatusLine)
{
    TempDir tmp;
    WindowFixture f;
    f.dialogs->open_answers = {{(tmp / "missing.edf").string()}};
    f.window->input_button()->click();
    EXPECT_EQ(f.window->status_label()->text(), "Error Opening file(s). No such files or invalid data format.");
    EXPECT_EQ(f.renderer().eegData, nullptr);
}

TEST(MainWindow, OutputPickerSetsThePathAndACancelChangesNothing)
{
    WindowFixture f;
    f.dialogs->save_answers = {std::string("/data/case.mp4"), std::nullopt};

    f.window->output_button()->click();
    EXPECT_EQ(f.dialogs->save_filters, supported_output_filetypes(true));
    EXPECT_EQ(f.dialogs->save_extension, ".mp4");
    EXPECT_EQ(f.window->output_entry()->text(), "/data/case.mp4");
    EXPECT_EQ(f.renderer().outputFileName, "/data/case.mp4");
    EXPECT_EQ(f.console.str(), "");

    f.window->output_button()->click();
    EXPECT_EQ(f.console.str(), "File selection canceled.\n");
    EXPECT_EQ(f.window->output_entry()->text(), "/data/case.mp4");
    EXPECT_EQ(f.renderer().outputFileName, "/data/case.mp4");
}

TEST(MainWindow, WithoutFfmpegTheSaveDialogHasNoVideoRowAndProposesPng)
{
    WindowFixture f(std::nullopt);
    f.dialogs->save_answers = {std::nullopt};
    f.window->output_button()->click();
    EXPECT_EQ(f.dialogs->save_filters, supported_output_filetypes(false));
    EXPECT_EQ(f.dialogs->save_extension, ".png");
}

TEST(MainWindow, AnErrorInAHandlerIsPrintedAndTheWindowStaysUsable)
{
    TempDir tmp;
    const std::string a = (tmp / "case_a.edf").string();
    write_case_file(a, 5);
    WindowFixture f;
    f.dialogs->before_open = [] { throw std::runtime_error("dialog went away"); };

    testing::internal::CaptureStderr();
    f.window->input_button()->click();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dialog went away"), std::string::npos) << err;

    f.dialogs->before_open = nullptr;
    f.dialogs->open_answers = {{a}};
    f.window->input_button()->click();
    EXPECT_EQ(f.window->status_label()->text(), "File Loaded");
}

TEST(MainWindow, ExceptLevelStopsTheHandlerWithTheLabelRed)
{
    WindowFixture f;
    std::ostringstream err;
    bool went_on = false;
    run_guarded([&] {
        f.renderer().external_broadcast("Start time is negative", "except");
        went_on = true;
    }, err);
    EXPECT_FALSE(went_on);
    EXPECT_NE(err.str().find("Start time is negative"), std::string::npos);
    EXPECT_EQ(f.window->status_label()->text(), "Start time is negative");
    EXPECT_EQ(f.window->status_label()->palette().color(QPalette::WindowText), QColor("red"));
}

TEST(MainWindow, CloseRequestSaysGoodbye)
{
    WindowFixture f;
    f.window->show();
    f.window->close();
    EXPECT_EQ(f.console.str(), "Closing App...\n");
    EXPECT_FALSE(f.window->isVisible());
}
