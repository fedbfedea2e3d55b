// orvanta-cli dsa --play: the live window's road from the command line.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "support/PrivateXServer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {
// The exit code stays -1 after a timeout or a crash, which equals none of the codes the tests
// expect. The two streams are kept apart because one test needs standard output to be empty while
// the error text is on the other.
struct PlayRun {
    int exit_code = -1;
    std::string out, err;
};

// The CLI in `dir` with the display variables as given (absent when empty).
PlayRun run_cli(const QStringList& args, const TempDir& dir, const QString& platform, const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited display variables go first, so a developer's own desktop can't leak into a
    // case that is meant to have no display. WAYLAND_DISPLAY is not put back for any case.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    cli.start(QString::fromStdString(testpaths::cli_program().string()), args);
    PlayRun run;
    // After a minute the program is killed, and the second wait lets it finish before the QProcess
    // is destroyed. The run then returns with its code at -1 and no text.
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.exit_code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = cli.readAllStandardOutput().toStdString();
    run.err = cli.readAllStandardError().toStdString();
    return run;
}

const QString kSample = QString::fromStdString(testpaths::sample_file().string());

using Clock = std::chrono::steady_clock;
// Generous: bounds waits for start-up on a loaded machine; it measures nothing.
constexpr auto kPatience = std::chrono::seconds(60);

}  // namespace

TEST(LivePlayback, WithoutADisplayPlayStopsBeforeReadingAnythingAndSaysWhy)
{
    struct Case {
        QString platform, display;
        std::string reason;
    };
    // The platform may be a list, as in "minimal;xcb", where the message is expected to name its
    // first entry. The fourth case has a DISPLAY set and is still refused, because of its
    // platform.
    const Case cases[] = {
        {"", "", "--play needs a display, and DISPLAY is not set."},
        {"xcb", "", "--play needs a display, and DISPLAY is not set."},
        {"", ":87", "--play needs a display; the X display ':87' cannot be reached."},
        {"offscreen", ":0",
         "--play needs a display; the Qt platform 'offscreen' (QT_QPA_PLATFORM) shows no window."},
        {"minimal;xcb", "", "the Qt platform 'minimal'"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const PlayRun run = run_cli({"dsa", kSample, "--play"}, dir, c.platform, c.display);
        const std::string where = c.platform.toStdString() + " / " + c.display.toStdString();
        EXPECT_EQ(run.exit_code, 1) << where << "\n" << run.err;
        EXPECT_NE(run.err.find("Error: "), std::string::npos) << where;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << where << "\n" << run.err;
        // Loading a recording announces itself on standard output, so silence there shows that the
        // display check came before the load.
        EXPECT_EQ(run.out, "") << where << ": the recording was read";
    }
}

TEST(LivePlayback, PlayTakesNoOutputFileAndAStillCommandStillNeedsOne)
{
    TempDir dir;
    const QString mp4 = QString::fromStdString((dir / "x.mp4").string());
    // The offscreen platform alone would end --play with exit 1, as the test above shows. Exit 2
    // here means that the clash of options is found before the display is looked at.
    const PlayRun both = run_cli({"dsa", kSample, "--play", "-o", mp4}, dir, "offscreen", "");
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;

    const PlayRun neither = run_cli({"dsa", kSample}, dir, "offscreen", "");
    EXPECT_EQ(neither.exit_code, 2);
    EXPECT_NE(neither.err.find("--output is required"), std::string::npos) << neither.err;
}

// orvanta-cli dsa --play on a private X server, its window found by its title.
struct LivePlay {
    // Members are destroyed in reverse order, so the program goes first, then its working folder,
    // the connection and at last the server. Moving cli above the others would take the display
    // and folder away from a program still running.
    PrivateXServer server;
    std::unique_ptr<XConnection> x;
    TempDir work;
    QProcess cli;
    xcb_window_t window = 0;

    // True when the live window appeared.
    bool open(const QStringList& options)
    {
        if (server.display().isEmpty()) return false;
        x = std::make_unique<XConnection>(server.display());
        if (!x->ok()) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("DISPLAY", server.display());
        cli.setProcessEnvironment(env);
        cli.setWorkingDirectory(QString::fromStdString(work.path().string()));
        cli.start(QString::fromStdString(testpaths::cli_program().string()),
                  QStringList{"dsa", kSample, "--play"} + options);
        if (!cli.waitForStarted(30000)) return false;
        // Looks for the window every 50 ms until it is viewable or the patience runs out. A
        // program that has already exited ends the loop at once, so a failed start doesn't cost
        // the full minute.
        for (const auto deadline = Clock::now() + kPatience; !window && Clock::now() < deadline;) {
            if (cli.state() != QProcess::Running) break;
            window = x->viewable_window("Orvanta DSA");
            if (!window) QThread::msleep(50);
        }
        return window != 0;
    }
    // True when the program ended of itself.
    bool ended()
    {
        // Waits up to 30 s, then kills the program so that a hung one can't outlive the test. The
        // exit status and code mean something only after this returned true.
        if (cli.waitForFinished(30000)) return true;
        cli.kill();
        cli.waitForFinished();
        return false;
    }
    std::string output()
    {
        // Standard output comes first and standard error after it, not in the order they were
        // written. Reading empties both buffers, so a second call returns only what arrived since.
        return cli.readAllStandardOutput().toStdString() + cli.readAllStandardError().toStdString();
    }
};

TEST(LivePlayback, PlayOpensTheLiveWindowOnTheDisplayAndEndsWhenItIsClosed)
{
    LivePlay play;
    // Two 2.5 s frames from minute 59.9, in 1080p frames on a 1024 x 768 screen.
    ASSERT_TRUE(play.open({"--start", "59.9", "--slow-time", "5", "--sef", "--sef-panel"}))
        << "no live window on " << play.server.display().toStdString() << ":\n"
        << play.output();
    const QSize size = play.x->size_of(play.window);
    // A 1920 x 1080 frame doesn't fit this screen, so the window must be scaled down with its
    // shape kept: at the full width of 1024 the height is 576. The tolerance of 0.01 leaves room
    // for rounding to whole pixels.
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
    EXPECT_NEAR(double(size.width()) / size.height(), 16.0 / 9.0, 0.01);

    // Past the last frame the window holds it: the program waits for the close.
    EXPECT_FALSE(play.cli.waitForFinished(3500)) << "the program ended without the window being closed";
    play.x->ask_to_close(play.window);
    ASSERT_TRUE(play.ended()) << "closing the window did not end the program";
    EXPECT_EQ(play.cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(play.cli.exitCode(), 0);
    const std::string out = play.output();
    // The plots were set up, but neither message of a file being written may appear, as playing
    // leaves no output file.
    EXPECT_NE(out.find("Setting Up Plots"), std::string::npos) << out;
    EXPECT_EQ(out.find("Saving"), std::string::npos) << out;
    EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
}

TEST(LivePlayback, ALiveWindowDestroyedByAnotherClientEndsThePlayToo)
{
    LivePlay play;
    ASSERT_TRUE(play.open({"--start", "59.95", "--slow-time", "5"})) << play.output();
    // X lets one client destroy another's window, so the program gets no request it could answer
    // first. The call only queues the request; without the flush it could stay in this client's
    // buffer while the test waits for an end that never comes.
    xcb_destroy_window(play.x->c, play.window);
    xcb_flush(play.x->c);
    ASSERT_TRUE(play.ended()) << "the program ran on without its window";
    EXPECT_EQ(play.cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(play.cli.exitCode(), 0) << play.output();
}
