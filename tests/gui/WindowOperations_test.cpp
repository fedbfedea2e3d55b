// The window's operations on a private X server, driven by real input: clicks made
// through the XTEST extension travel the X server's queue as a user's do, so a click
// during a long operation arrives while the operation holds the GUI thread (where it
// used to wait and then run a whole second video), and the close request comes from
// the server as a window manager sends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gui/MainWindow.h"
#include "gui/StartTimeField.h"
#include "gui/StatusLabel.h"
#include "gui/TkStatus.h"
#include "gui/WindowOperations.h"
#include "gui/support/CaseFiles.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "support/EDFFixture.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDSA = 0;
constexpr int kCSV = 2;

std::string colour(const char* name) { return QColor(name).name().toStdString(); }

// The private server of this test process (started in main, before the QApplication).
QString& display_name()
{
    static QString name;
    return name;
}

// A second client that moves the pointer and clicks through XTEST, as a user's mouse.
struct FakeMouse {
    XConnection x{display_name()};
    // A left click in the middle of `widget`, sent now and processed by the server
    // before this returns (the window still has to read it).
    void click(const QWidget* widget) const
    {
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
        xcb_test_fake_input(x.c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                            static_cast<int16_t>(centre.x()), static_cast<int16_t>(centre.y()), 0);
        xcb_test_fake_input(x.c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x.c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void sync() const { free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr)); }
};

// Runs `act` once, from inside the operation, when the progress bar has counted
// `frames` frames: a timer fires while the operation lets the window take its events.
class WhenFramesDone : public QObject {
public:
    WhenFramesDone(QProgressBar* bar, int frames, std::function<void()> act)
        : bar_(bar), frames_(frames), act_(std::move(act))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (done_ || bar_->minimum() == bar_->maximum() || bar_->value() < frames_) return;
            done_ = true;
            timer_.stop();
            act_();
        });
        timer_.start();
    }
    bool done() const { return done_; }

private:
    QProgressBar* bar_;
    int frames_;
    std::function<void()> act_;
    QTimer timer_;
    bool done_ = false;
};

// The window on the private server with a 5-minute four-channel case loaded.
struct XWindow : WindowFixture {
    TempDir dir;
    FakeMouse mouse;
    XWindow()
    {
        renderer().set_ffmpeg_location("/usr/bin/ffmpeg");  // as the program does at start-up
        show();
        write_case_file(dir / "case.edf", 300);
        pick_input({(dir / "case.edf").string()});
        choose(window->resolution_menu(), "360p (640x360)");
    }
    QPushButton* generate_dsa() const { return tab_button(kDSA, 7); }
    fs::path output(const std::string& name)
    {
        const fs::path out = dir / name;
        pick_output(out.string());
        return out;
    }
    // Lets input that is still on its way be delivered.
    static void settle(int ms = 300)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The ffmpeg programs this process started that still run.
int running_ffmpeg_children()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long long ppid = 0;
        if (!(stat >> pid >> comm >> state >> ppid)) continue;
        if (ppid == ::getpid() && comm.find("ffmpeg") != std::string::npos && state != "Z") ++count;
    }
    return count;
}
}  // namespace

// 1.1: a failure never leaves a success on the status line.
TEST(WindowOperations, AFailingWriteAfterAGoodOneShowsRed)
{
    XWindow f;
    f.window->start_time_var().set(5);
    f.output("good.png");
    click(f.generate_dsa());
    ASSERT_EQ(f.status(), "Image Generated");
    ASSERT_EQ(f.status_colour(), colour("green"));

    f.output((f.dir / "missing" / "bad.png").string());
    testing::internal::CaptureStderr();
    click(f.generate_dsa());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(f.status(), "Image Generated");
    EXPECT_FALSE(f.status().empty());
    EXPECT_EQ(f.status_colour(), colour("red")) << f.status();
    EXPECT_NE(err.find(f.status()), std::string::npos) << "the console keeps the whole text:\n" << err;
    EXPECT_FALSE(fs::exists(f.dir / "missing"));

    // A field that is no number, named with what was typed.
    type_into(f.tab_entry(kDSA, 0), "abc");
    f.output("again.png");
    testing::internal::CaptureStderr();
    click(f.generate_dsa());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.status(), "Min dB: \"abc\" is not a number");
    EXPECT_EQ(f.status_colour(), colour("red"));
}

// 1.3: a Cancel mid-video stops it between frames; the earlier file stays whole, no
// temporary is left, no ffmpeg runs on, and the status line says so in orange.
TEST(WindowOperations, ACancelMidVideoKeepsTheEarlierFile)
{
    XWindow f;
    for (const char* name : {"dsa.mp4", "dsa.gif"}) {
        const fs::path out = f.output(name);
        std::ofstream(out) << "the earlier video";
        f.window->start_time_var().set(1);  // 96 frames to the end
        EXPECT_FALSE(f.window->cancel_button()->isEnabled());
        bool enabled_during = false, starters_disabled = false;
        WhenFramesDone at_three(f.window->progress_bar(), 3, [&] {
            enabled_during = f.window->cancel_button()->isEnabled();
            starters_disabled = !f.generate_dsa()->isEnabled() && !f.window->input_button()->isEnabled() &&
                                !f.window->output_button()->isEnabled();
            f.mouse.click(f.window->cancel_button());
        });
        click(f.generate_dsa());
        ASSERT_TRUE(at_three.done()) << name;
        EXPECT_TRUE(enabled_during) << name;
        EXPECT_TRUE(starters_disabled) << name;
        EXPECT_EQ(f.status(), WindowOperations::kCancelledText) << name;
        EXPECT_EQ(f.status_colour(), colour("orange")) << name;
        EXPECT_LT(f.window->progress_bar()->value(), 96) << name;
        EXPECT_TRUE(read_file(out) == "the earlier video") << name;
        EXPECT_EQ(f.listing(), (std::vector<std::string>{"case.edf", name})) << name;
        EXPECT_EQ(running_ffmpeg_children(), 0) << name;
        EXPECT_FALSE(f.window->cancel_button()->isEnabled()) << name;
        EXPECT_TRUE(f.generate_dsa()->isEnabled()) << name;
        fs::remove(out);
    }
    // The next run is not cancelled by the last one's request, and its bar fills.
    f.output("whole.gif");
    f.window->start_time_var().set(4);
    click(f.generate_dsa());
    EXPECT_EQ(f.status(), "Complete");
    EXPECT_EQ(f.window->progress_bar()->value(), f.window->progress_bar()->maximum());
}

// 1.3: a second press of "Generate DSA" during a run reaches a disabled button and is
// never replayed as a second whole video afterwards.
TEST(WindowOperations, ASecondPressDuringARunDoesNotRerun)
{
    XWindow f;
    f.output("dsa.gif");
    f.window->start_time_var().set(3);  // 48 frames
    WhenFramesDone at_two(f.window->progress_bar(), 2, [&] {
        f.mouse.click(f.generate_dsa());
        f.mouse.click(f.window->output_button());  // a picker, too: no dialog opens
    });
    click(f.generate_dsa());
    ASSERT_TRUE(at_two.done());
    f.settle();  // whatever was queued is delivered now
    const std::string console = f.console.str();
    EXPECT_EQ(count_of(console, "Saving Initial Animation to"), 1u) << console;
    EXPECT_EQ(count_of(console, "Complete"), 1u) << console;
    EXPECT_EQ(f.status(), "Complete");
    EXPECT_TRUE(f.dialogs->save_answers.empty());
    EXPECT_TRUE(f.generate_dsa()->isEnabled());

    // Once the run is over, a press runs again.
    f.mouse.click(f.generate_dsa());
    f.settle();
    EXPECT_EQ(count_of(f.console.str(), "Saving Initial Animation to"), 2u);
}

// 1.3: a close request during an operation cancels it; the window closes once the
// operation has returned and its temporaries are gone.
TEST(WindowOperations, ACloseRequestDuringAVideoCancelsItAndThenCloses)
{
    XWindow f;
    const fs::path out = f.output("dsa.mp4");
    std::ofstream(out) << "the earlier video";
    f.window->start_time_var().set(1);
    WhenFramesDone at_three(f.window->progress_bar(), 3, [&] {
        f.mouse.x.ask_to_close(static_cast<xcb_window_t>(f.window->winId()));
        f.mouse.sync();
    });
    click(f.generate_dsa());
    f.settle();
    ASSERT_TRUE(at_three.done());
    EXPECT_TRUE(read_file(out) == "the earlier video");
    EXPECT_EQ(f.listing(), (std::vector<std::string>{"case.edf", "dsa.mp4"}));
    EXPECT_EQ(running_ffmpeg_children(), 0);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_NE(f.console.str().find("Closing App..."), std::string::npos) << f.console.str();
}

// 1.2: a 312-character path on the status line is elided to the window's width; the
// window does not grow (it was 2480 px wide on a 1920 px screen).
TEST(WindowOperations, ALongStatusIsElidedAndTheWindowKeepsItsWidth)
{
    XWindow f;
    f.settle(100);
    const int width = f.window->width();
    const int screen = f.window->screen()->availableGeometry().width();
    ASSERT_LE(width, screen);
    const std::string path = "/" + std::string(300, 'p') + "/late.mp4";
    ASSERT_GE(path.size(), 310u);
    const std::string message = "Saving Initial Animation to " + path;
    f.window->broadcaster().broadcast(message, "info");
    f.settle(100);
    EXPECT_EQ(f.window->width(), width);
    EXPECT_LE(f.window->frameGeometry().width(), screen);
    EXPECT_LE(f.mouse.x.size_of(static_cast<xcb_window_t>(f.window->winId())).width(), screen);
    const QString shown = f.window->status_label()->text();
    EXPECT_LT(shown.size(), static_cast<qsizetype>(message.size()));
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Saving Initial")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("late.mp4")) << shown.toStdString();
    EXPECT_EQ(f.window->status_label()->toolTip().toStdString(), message);
    EXPECT_NE(f.console.str().find(message), std::string::npos);
    // A short text after it is shown whole.
    f.window->broadcaster().broadcast("File Loaded", "info");
    EXPECT_EQ(f.window->status_label()->text(), "File Loaded");
}

// 1.6, 1.7: beside the channel menu the signal a choice takes; a choice beyond the
// recording's signals says so before any press, and the press names the cause.
TEST(WindowOperations, TheChannelChoiceShowsItsSignalAndAnAbsentOneItsCause)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 60 * 25;
    edf.channels.push_back({"EEG Fp1", 128, [](long long i) { return 20 * std::sin(0.3 * i); }});
    write_edf(dir / "one.edf", edf);
    WindowFixture f;
    f.show();
    EXPECT_EQ(f.window->channel_signal_label()->text(), "");
    f.pick_input({(dir / "one.edf").string()});
    EXPECT_EQ(f.window->channel_signal_label()->text(), "signal 0 \"EEG Fp1\", 128 Hz");
    choose(f.window->channel_menu(), "R2");
    EXPECT_EQ(f.window->channel_signal_label()->text(), "The recording has 1 signal; R2 takes signal 3.");
    EXPECT_EQ(f.window->channel_signal_label()->palette().color(QPalette::WindowText), QColor("red"));

    f.pick_output((dir / "r2.png").string());
    click(f.tab_button(kDSA, 7));
    EXPECT_EQ(f.status(), "Unable to generate DSA Frame. Consider Checking the Start Time. "
                          "The recording has 1 signal; R2 takes signal 3.");
    EXPECT_EQ(f.status_colour(), colour("red"));
    choose(f.window->channel_menu(), "L1");
    EXPECT_EQ(f.window->channel_signal_label()->text(), "signal 0 \"EEG Fp1\", 128 Hz");

    // No output chosen: the message says so; a start after the end is orange.
    f.renderer().outputFileName.clear();
    click(f.tab_button(kDSA, 7));
    EXPECT_EQ(f.status(), "File ending '.' is not supported. No output file is selected.");
    f.pick_output((dir / "late.gif").string());
    f.window->start_time_var().set(30);
    click(f.tab_button(kDSA, 7));
    EXPECT_EQ(f.status(), "Unable to generate video. Start Time is after the end of the case.");
    EXPECT_EQ(f.status_colour(), colour("orange"));
}

// 1.8: the trend table and the annotations table from the CSV tab, with the checks and
// messages of the DSA CSV button.
TEST(WindowOperations, TheCSVTabWritesTheTrendAndAnnotationTables)
{
    XWindow f;
    QPushButton* trend = f.tab_button(kCSV, 2);
    QPushButton* annotations = f.tab_button(kCSV, 3);
    ASSERT_NE(trend, nullptr);
    ASSERT_NE(annotations, nullptr);
    EXPECT_EQ(trend->text(), "Generate Trend CSV");
    EXPECT_EQ(annotations->text(), "Generate Annotations CSV");
    f.open_tab(kCSV);

    const fs::path table = f.output("trends.csv");
    click(trend);
    EXPECT_EQ(f.status(), "CSV Ouput Written");
    EXPECT_EQ(read_file(table).rfind("Time (s),SEF50 (Hz)", 0), 0u) << read_file(table).substr(0, 80);

    const fs::path events = f.output("events.csv");
    click(annotations);
    EXPECT_EQ(f.status(), "Annotations CSV Written");
    EXPECT_TRUE(fs::exists(events));

    for (QPushButton* button : {trend, annotations}) {
        f.output("table.png");
        click(button);
        EXPECT_EQ(f.status(), "File ending '.png' is not supported for this button. Try '.csv' instead.");
        EXPECT_EQ(f.status_colour(), colour("red"));
    }
    WindowFixture empty;
    empty.show();
    empty.pick_output((f.dir / "none.csv").string());
    for (int row : {2, 3}) {
        click(empty.tab_button(kCSV, row));
        EXPECT_EQ(empty.status(), "No Input Data Selected");
    }
    EXPECT_FALSE(fs::exists(f.dir / "none.csv"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    std::unique_ptr<PrivateXServer> server;
    if (!listing) {
        server = std::make_unique<PrivateXServer>(std::chrono::seconds(30));
        if (server->display().isEmpty()) {
            std::cerr << "Xvfb did not start (scripts/install.sh installs it)" << std::endl;
            return 1;
        }
        display_name() = server->display();
        ::setenv("DISPLAY", server->display().toLatin1().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    return result;
}
