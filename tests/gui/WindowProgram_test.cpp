// The window program's own command line: --version and --help without a display, a
// clear refusal instead of Qt's abort when there is none, and files named on the
// command line loaded as "Select Input" loads them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "support/TestPaths.h"

namespace {
constexpr int kPatienceMs = 30000;  // bounds start-up on a loaded machine; measures nothing

struct ProgramRun {
    int exit_code = -1;
    std::string out, err;
};

ProgramRun run_window_program(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(ORVANTA_GUI_PATH, args);
    program.waitForFinished(kPatienceMs);
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
}

QProcessEnvironment without_display()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}
}  // namespace

TEST(WindowProgram, VersionAndHelpNeedNoDisplay)
{
    const ProgramRun version = run_window_program({"--version"}, without_display());
    EXPECT_EQ(version.exit_code, 0) << version.err;
    EXPECT_EQ(version.out, "orvanta 1.0.0\n");
    const ProgramRun help = run_window_program({"--help"}, without_display());
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("Usage: orvanta [FILE...]"), std::string::npos);
}

TEST(WindowProgram, WithoutADisplayItSaysWhyAndExitsOne)
{
    const ProgramRun none = run_window_program({}, without_display());
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("Orvanta needs a display, and DISPLAY is not set."), std::string::npos)
        << none.err;

    QProcessEnvironment unreachable = without_display();
    unreachable.insert("DISPLAY", ":93");
    const ProgramRun gone = run_window_program({}, unreachable);
    EXPECT_EQ(gone.exit_code, 1);
    EXPECT_NE(gone.err.find("the X display ':93' cannot be reached"), std::string::npos) << gone.err;
}

TEST(WindowProgram, FilesOnTheCommandLineAreLoadedAndAnUnknownOptionIsRefused)
{
    // On the offscreen platform: what is tested is the road from the command line to the
    // load, which needs no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");

    const ProgramRun unknown = run_window_program({"--frobnicate"}, env);
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_NE(unknown.err.find("unknown option '--frobnicate'"), std::string::npos) << unknown.err;

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ORVANTA_GUI_PATH, {QString::fromStdString(testpaths::sample_file().string())});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs));
    std::string out;
    QElapsedTimer waited;
    waited.start();
    while (out.find("orvanta_sample.edf") == std::string::npos && waited.elapsed() < kPatienceMs &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        out += program.readAll().toStdString();
    }
    program.kill();
    program.waitForFinished(kPatienceMs);
    EXPECT_NE(out.find("File Loaded"), std::string::npos) << out;
    // The summary that follows a load names the file.
    EXPECT_NE(out.find("orvanta_sample.edf"), std::string::npos) << out;
}
