/*
 * Drives a real main window through a fixture that takes prepared answers for the file dialogs and
 * captures the console, then compares what the widgets show with what reached the renderer's
 * settings and recording. The layout tests read the grid, while the others click, choose menu
 * entries or send drag events. These are handled before the call returns, so the checks follow
 * directly; dialog answers must be in place before the click that uses them. The last test puts a
 * recording broadcaster between renderer and window to catch the busy state that is gone again
 * once a click returns.
 */
#include "gui/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "gui/TkStatus.h"
#include "gui/support/CaseFiles.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

TEST(MainWindow, RowsHoldTheirLabelsFieldsAndButtons)
{
    WindowFixture f;
    MainWindow& w = *f.window;
    EXPECT_EQ(w.windowTitle(), "Orvanta v1.0.0");

    const char* labels[] = {"EDF File", "Output File", "Output Resolution", "EEG Channel",
                            "Start Time (min)"};
    // The row number is also the index into `labels`, so the array must stay in grid order.
    for (int row = 0; row < 5; ++row) {
        auto* label = qobject_cast<QLabel*>(f.at(row, 0));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), labels[row]);
        // QFont::family() gives the family asked for, not the one the system substitutes, so this
        // holds on machines without the font.
        EXPECT_EQ(label->font().family(), "calibre");
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
    }

    EXPECT_EQ(f.at(0, 1), w.input_entry());
    EXPECT_EQ(f.at(1, 1), w.output_entry());
    EXPECT_EQ(f.at(4, 1), w.start_time_var().entry());
    for (QLineEdit* entry : {w.input_entry(), w.output_entry(), w.start_time_var().entry()}) {
        EXPECT_EQ(entry->font().pointSize(), 10);
        // The fields must be at least 75 characters wide, measured in digits of their own font.
        EXPECT_GE(entry->width(), QFontMetrics(entry->font()).horizontalAdvance(QLatin1Char('0')) * 75);
    }
    EXPECT_TRUE(w.input_entry()->isReadOnly());
    EXPECT_TRUE(w.output_entry()->isReadOnly());
    EXPECT_FALSE(w.start_time_var().entry()->isReadOnly());
    EXPECT_EQ(w.input_entry()->text(), "");
    EXPECT_EQ(w.output_entry()->text(), "");
    // The field starts filled, so the start time has a value before the user types anything.
    EXPECT_EQ(w.start_time_var().entry()->text(), "20.0");

    EXPECT_EQ(f.at(0, 2), w.input_button());
    EXPECT_EQ(f.at(1, 2), w.output_button());
    EXPECT_EQ(w.input_button()->text(), "Select Input");
    EXPECT_EQ(w.output_button()->text(), "Select Output");
    EXPECT_EQ(w.input_button()->font().pointSize(), 10);

    EXPECT_EQ(f.at(2, 1), w.resolution_menu());
    EXPECT_EQ(w.resolution_menu()->currentText(), "1080p (1920x1080)");
    QStringList resolution_entries;
    for (int i = 0; i < w.resolution_menu()->count(); ++i)
        resolution_entries << w.resolution_menu()->itemText(i);
    // The order is part of the check, and other tests pick entries by these exact texts.
    EXPECT_EQ(resolution_entries, QStringList({"360p (640x360)", "480p (640x480)", "720p (1280x720)",
                                               "1080p (1920x1080)", "2560x1440", "4K (3840x2160)"}));
    // The channel menu sits in row 3 with the label of the signal it takes beside it.
    EXPECT_EQ(w.channel_menu()->parentWidget(), &w);
    int menu_row, menu_column, span_rows, span_columns;
    // This cell holds a nested layout instead of a single widget, so the menu and its label are
    // looked up inside it; indexOf gives -1 for a widget that is not there.
    QLayoutItem* cell = w.grid()->itemAtPosition(3, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->layout(), nullptr);
    EXPECT_GE(cell->layout()->indexOf(w.channel_menu()), 0);
    EXPECT_GE(cell->layout()->indexOf(w.channel_signal_label()), 0);
    w.grid()->getItemPosition(w.grid()->indexOf(cell->layout()), &menu_row, &menu_column, &span_rows,
                              &span_columns);
    EXPECT_EQ(std::tie(menu_row, menu_column), std::make_tuple(3, 1));
    QStringList channels;
    for (int i = 0; i < w.channel_menu()->count(); ++i) channels << w.channel_menu()->itemText(i);
    // The position in this list is the channel number that a selection stores: L1 is 0 and R2 is
    // 3.
    EXPECT_EQ(channels, QStringList({"L1", "L2", "R1", "R2"}));
    EXPECT_EQ(w.channel_menu()->currentText(), "L1");
}

TEST(MainWindow, NotebookStatusAndProgressRowsSpanTheGrid)
{
    WindowFixture f;
    MainWindow& w = *f.window;
    int row, column, row_span, column_span;

    w.grid()->getItemPosition(w.grid()->indexOf(w.notebook()), &row, &column, &row_span, &column_span);
    // The row span is read because getItemPosition fills all four values, but it is not compared.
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
    EXPECT_EQ(std::tie(row, column, column_span), std::make_tuple(7, 0, 2));
    EXPECT_EQ(f.at(7, 2), w.cancel_button());  // beside the bar, under the buttons
    EXPECT_EQ(w.cancel_button()->text(), "Cancel");
    EXPECT_FALSE(w.cancel_button()->isEnabled());  // only while an operation runs
    EXPECT_EQ(w.progress_bar()->orientation(), Qt::Horizontal);
    EXPECT_EQ(w.progress_bar()->value(), 0);
    // Qt draws a moving busy bar when minimum and maximum are both 0, so a maximum above 0 means
    // the bar shows real progress.
    EXPECT_GT(w.progress_bar()->maximum(), 0);  // determinate
    // Compares addresses: messages from the renderer must go to this window's own broadcaster.
    EXPECT_EQ(f.renderer().broadcaster, &w.broadcaster());
}

TEST(MainWindow, ResolutionReachesTheSettingsAtStartUpAndOnEverySelection)
{
    WindowFixture f;
    // A reference to the live settings, so the checks after each selection see the new values
    // without fetching them again.
    auto& render = f.renderer().graphicsSettings.renderSettings;
    EXPECT_EQ(render.figure_size.width, 16);
    EXPECT_EQ(render.figure_size.height, 9);
    // Pixels are figure size times dpi: 16 * 120 = 1920 and 9 * 120 = 1080, the entry shown at
    // start-up.
    EXPECT_EQ(render.dpi, 120);

    choose(f.window->resolution_menu(), "480p (640x480)");
    // 480p is 4:3, so the height changes as well: 16 * 40 = 640 and 12 * 40 = 480.
    EXPECT_EQ(render.figure_size.height, 12);
    EXPECT_EQ(render.dpi, 40);
    choose(f.window->resolution_menu(), "720p (1280x720)");
    EXPECT_EQ(render.figure_size.width, 16);
    // The height must return to 9 after the 4:3 choice; a handler that set only the dpi would give
    // 1280 x 960.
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
    // Agrees with the menu, which shows L1, its entry 0, before anyone selects.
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
    // The lengths differ so that the sample counts tell which files were loaded: 10 * 256 = 2,560
    // for `a` alone and 30 * 256 = 7,680 for both.
    write_case_file(a, 10);
    write_case_file(b, 20, 10);

    WindowFixture f;
    // One answer for each of the three clicks below; the empty list is a cancel. The first names
    // `b` before `a`, so picked order and sorted order can be told apart.
    f.dialogs->open_answers = {{b, a}, {a}, {}};

    f.window->input_button()->click();
    EXPECT_EQ(f.dialogs->open_title, "Select EDF Case File(s)");
    EXPECT_EQ(f.dialogs->open_filters,
              (std::vector<FileTypeFilter>{{"edf file", "*.edf"}, {"All files", "*.*"}}));
    // The entry keeps the picked order and puts a semicolon after each path, the last one
    // included.
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), b + ";" + a + ";");
    EXPECT_EQ(f.window->status_label()->text(), "File Loaded");
    ASSERT_NE(f.renderer().eegData, nullptr);
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 30 * 256);
    // The console gives the summary after "File Loaded", files in joined order; the
    // entry's tooltip gives the full paths.
    const std::string console = f.console.str();
    const auto loaded_at = console.find("File Loaded");
    ASSERT_NE(loaded_at, std::string::npos) << console;
    // The search starts at `loaded_at`, so it also proves that the summary comes after the
    // message. Here the files are in sorted order, `a` first.
    EXPECT_NE(console.find("Recording of 2 file(s), joined in sorted path order\n  " + a + "\n  " + b + "\n",
                           loaded_at),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("  R2 = signal 3", loaded_at), std::string::npos) << console;
    // Picked order again, but with line breaks between the paths and none at the end.
    EXPECT_EQ(f.window->input_entry()->toolTip().toStdString(), b + "\n" + a);

    f.window->input_button()->click();
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), a + ";");
    ASSERT_NE(f.renderer().eegData, nullptr);
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 10 * 256);
    // Kept to show that the cancel below leaves the very same recording in place, not an equal one
    // loaded again.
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
    // The folder exists but the file does not, so the failure comes from the loader and not from
    // the dialog.
    f.dialogs->open_answers = {{(tmp / "missing.edf").string()}};
    f.window->input_button()->click();
    EXPECT_EQ(f.window->status_label()->text(),
              "Error Opening file(s). No such files or invalid data format.");
    // Nothing had been loaded before, so a failed load must leave no half-read recording behind.
    EXPECT_EQ(f.renderer().eegData, nullptr);
}

TEST(MainWindow, OutputPickerSetsThePathAndACancelChangesNothing)
{
    WindowFixture f;
    // The first click gets a path and the second a cancel, given as nullopt.
    f.dialogs->save_answers = {std::string("/data/case.mp4"), std::nullopt};

    f.window->output_button()->click();
    EXPECT_EQ(f.dialogs->save_filters, supported_output_filetypes(true));
    EXPECT_EQ(f.dialogs->save_extension, ".mp4");
    EXPECT_EQ(f.window->output_entry()->text(), "/data/case.mp4");
    EXPECT_EQ(f.renderer().outputFileName, "/data/case.mp4");
    // A successful pick prints nothing, so the exact comparison after the cancel sees only the
    // cancel's own line.
    EXPECT_EQ(f.console.str(), "");

    f.window->output_button()->click();
    EXPECT_EQ(f.console.str(), "File selection canceled.\n");
    EXPECT_EQ(f.window->output_entry()->text(), "/data/case.mp4");
    EXPECT_EQ(f.renderer().outputFileName, "/data/case.mp4");
}

TEST(MainWindow, WithoutFfmpegTheSaveDialogHasNoVideoRowAndProposesPng)
{
    WindowFixture f(std::nullopt);
    // A cancel is enough, because the filters and the extension are noted when the dialog is
    // asked, whatever it answers.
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
    // Throws from within the button's handler. Qt does not support exceptions passing through its
    // event delivery, so the handler's guard has to stop it before it gets there.
    f.dialogs->before_open = [] { throw std::runtime_error("dialog went away"); };

    // Capturing has to start before the click, as the error is printed while the click is handled.
    testing::internal::CaptureStderr();
    f.window->input_button()->click();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dialog went away"), std::string::npos) << err;

    // With the hook removed, the same button must work again, which shows that the failure left no
    // state behind.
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
    // Runs the body as a handler would run, but sends the error text to a local stream that the
    // test can read.
    run_guarded(
        [&] {
            // A message at the "except" level is shown and then thrown, so the line after it must
            // not run.
            f.renderer().external_broadcast("Start time is negative", "except");
            went_on = true;
        },
        err);
    EXPECT_FALSE(went_on);
    EXPECT_NE(err.str().find("Start time is negative"), std::string::npos);
    EXPECT_EQ(f.window->status_label()->text(), "Start time is negative");
    EXPECT_EQ(f.window->status_label()->palette().color(QPalette::WindowText), QColor("red"));
}

TEST(MainWindow, CloseRequestSaysGoodbye)
{
    WindowFixture f;
    // Shown first, since a window that was never visible would pass the last check without
    // closing.
    f.window->show();
    f.window->close();
    EXPECT_EQ(f.console.str(), "Closing App...\n");
    EXPECT_FALSE(f.window->isVisible());
}

namespace {
QUrl file_url(const std::filesystem::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

// Drags `data` over `target` and, when the drag is taken, drops it; true when the
// drop was taken.
bool drop_on(QWidget* target, const QMimeData& data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the answer can be read from the event on the next line.
    QApplication::sendEvent(target, &enter);
    // Qt sends no drop to a widget that refused the drag, so the helper stops here as well.
    if (!enter.isAccepted()) return false;
    // The event only points at `data`, which must outlive the call.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}
}  // namespace

TEST(MainWindow, DroppedEDFFilesLoadAsIfPicked)
{
    TempDir tmp;
    // The upper-case extension on `b` checks that EDF files are recognised whatever the case of
    // their ending.
    const auto a = tmp / "case_a.edf", b = tmp / "case_b.EDF", notes = tmp / "notes.txt";
    write_case_file(a, 10);
    write_case_file(b, 20, 10);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is dropped.
    std::ofstream(notes) << "not a recording";
    WindowFixture f;
    f.show();

    // Only the EDF files, in the order dropped; the loader joins them in path order.
    QMimeData both;
    // The text file sits between the two recordings, so skipping it must not stop the rest of the
    // list from being read.
    both.setUrls({file_url(b), file_url(notes), file_url(a)});
    EXPECT_TRUE(drop_on(f.window.get(), both));
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), b.string() + ";" + a.string() + ";");
    EXPECT_EQ(f.status(), "File Loaded");
    ASSERT_NE(f.renderer().eegData, nullptr);
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 30 * 256);

    // An entry takes text drops, but EDF files dropped on it load; its text stays. File
    // managers offer the paths as text too.
    QMimeData one;
    one.setUrls({file_url(a)});
    // By default a line edit would insert this text. The unchanged "20.0" below shows that the
    // files won.
    one.setText(QString::fromStdString(a.string()));
    QLineEdit* start = f.window->start_time_var().entry();
    EXPECT_TRUE(drop_on(start, one));
    EXPECT_EQ(start->text().toStdString(), "20.0");
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), a.string() + ";");
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, 10 * 256);

    // Without an EDF file the drop is refused and the recording stays.
    const EEGArray* loaded = f.renderer().eegData.get();
    QMimeData none;
    // The web address ends in .edf but is no local file, so the ending alone must not be enough.
    none.setUrls({file_url(notes), QUrl("https://example.org/case.edf")});
    EXPECT_FALSE(drop_on(f.window.get(), none));
    EXPECT_FALSE(drop_on(start, none));
    EXPECT_EQ(f.renderer().eegData.get(), loaded);
    EXPECT_EQ(f.window->input_entry()->text().toStdString(), a.string() + ";");

    QMimeData text;
    text.setText("12.5");
    QDragEnterEvent enter(start->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(start, &enter);
    // Taking over file drops must not cost the entry its normal ones: plain text is still
    // accepted.
    EXPECT_TRUE(enter.isAccepted());
}

namespace {
// Notes, at each status message, whether the window showed its busy signs then.
struct BusySpy : StatusBroadcaster {
    struct Seen {
        std::string message;
        bool busy_bar, wait_cursor;
        // Lets whole lists of notes be compared in a single check.
        bool operator==(const Seen&) const = default;
    };
    // Held by reference, so the broadcaster it wraps must outlive the spy.
    StatusBroadcaster& next;
    const QProgressBar* bar;
    std::vector<Seen> seen;

    BusySpy(StatusBroadcaster& next, const QProgressBar* bar) : next(next), bar(bar) {}
    void broadcast(const std::string& msg, const std::string& level) override
    {
        // Null when no override cursor is set, which is why the shape is read only after a check.
        const QCursor* cursor = QApplication::overrideCursor();
        // Noted before the message goes on, so whatever the window does in response cannot change
        // what is recorded. The bar counts as busy when both ends of its range are 0.
        seen.push_back(
            {msg, bar->minimum() == 0 && bar->maximum() == 0, cursor && cursor->shape() == Qt::WaitCursor});
        next.broadcast(msg, level);
    }
    void print_line(const std::string& line) override { next.print_line(line); }
};
// Lets a failed comparison print the notes in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const BusySpy::Seen& s)
{
    return out << "{" << s.message << ", " << s.busy_bar << ", " << s.wait_cursor << "}";
}

// Counts the bar's paint events while it is busy.
struct BusyPaints : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast is unchecked, so this filter may be installed on progress bars only.
        const auto* bar = static_cast<QProgressBar*>(watched);
        if (event->type() == QEvent::Paint && bar->maximum() == 0) ++count;
        // False lets the event continue to the bar, which still paints itself.
        return false;
    }
};
}  // namespace

TEST(MainWindow, LoadsStillsAndTablesShowABusyBarAndAWaitCursorThenPutThemBack)
{
    TempDir tmp;
    WindowFixture f;
    // Hidden widgets get no paint events, so without this the paint count would stay at 0.
    f.show();
    QProgressBar* bar = f.window->progress_bar();
    BusySpy spy(f.window->broadcaster(), bar);
    // Must come before the first operation, since the renderer reports through whichever
    // broadcaster is set at that moment.
    f.renderer().broadcaster = &spy;
    BusyPaints paints;
    bar->installEventFilter(&paints);
    const auto dsa_button = [&] { return f.tab_button(0, 7); };
    const auto csv_button = [&] { return f.tab_button(2, 0); };

    f.pick_input({testpaths::sample_file().string()});
    choose(f.window->resolution_menu(), "360p (640x360)");
    f.pick_output((tmp / "dsa.png").string());
    click(dsa_button());
    f.pick_output((tmp / "dsa.csv").string());
    click(csv_button());
    click(f.tab_button(3, 4));
    using Seen = BusySpy::Seen;
    // Applying the advanced settings reports with no busy signs, while loading, the still and the
    // table each report while still busy.
    EXPECT_EQ(spy.seen, (std::vector<Seen>{{"File Loaded", true, true},
                                           {"Image Generated", true, true},
                                           {"CSV Ouput Written", true, true},
                                           {"Updated Advanced Settings", false, false}}));
    // At least one busy paint for each of the three long operations. The work blocks the event
    // loop, so the bar must be painted before it starts or the user would never see it.
    EXPECT_GE(paints.count, 3);  // painted busy before each work began
    EXPECT_EQ(std::make_pair(bar->minimum(), bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(bar->value(), 0);
    // Null means that no override is left, so each wait cursor set was also taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A failing operation (no such folder) puts them back too.
    f.pick_output((tmp / "missing" / "dsa.png").string());
    testing::internal::CaptureStderr();
    click(dsa_button());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Exception in handler"), std::string::npos);
    EXPECT_EQ(std::make_pair(bar->minimum(), bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The spy is declared after the fixture and so destroyed before it; without this line the
    // renderer would be left pointing at a dead object.
    f.renderer().broadcaster = &f.window->broadcaster();
}
