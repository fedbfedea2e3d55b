// orvanta-cli dsa --play: the live window's road from the command line.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {
struct PlayRun {
    int exit_code = -1;
    std::string out, err;
};

// The CLI in `dir` with the display variables as given (absent when empty).
PlayRun run_cli(const QStringList& args, const TempDir& dir, const QString& platform, const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
}  // namespace

TEST(LivePlayback, WithoutADisplayPlayStopsBeforeReadingAnythingAndSaysWhy)
{
    struct Case {
        QString platform, display;
        std::string reason;
    };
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
        EXPECT_EQ(run.out, "") << where << ": the recording was read";
    }
}

TEST(LivePlayback, PlayTakesNoOutputFileAndAStillCommandStillNeedsOne)
{
    TempDir dir;
    const QString mp4 = QString::fromStdString((dir / "x.mp4").string());
    const PlayRun both = run_cli({"dsa", kSample, "--play", "-o", mp4}, dir, "offscreen", "");
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;

    const PlayRun neither = run_cli({"dsa", kSample}, dir, "offscreen", "");
    EXPECT_EQ(neither.exit_code, 2);
    EXPECT_NE(neither.err.find("--output is required"), std::string::npos) << neither.err;
}
