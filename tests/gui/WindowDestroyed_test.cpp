// The window program itself on a private X server, its window destroyed by another
// client as a window manager may do: the program must end, not run on without a window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <chrono>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "support/PrivateXServer.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: these bound waits for start-up on a loaded machine, they measure nothing.
constexpr auto kPatience = std::chrono::seconds(30);

}  // namespace

TEST(WindowDestroyed, AWindowDestroyedByAnotherClientEndsTheProgram)
{
    PrivateXServer server(kPatience);
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start (scripts/install.sh installs it)";
    XConnection x(server.display());
    ASSERT_TRUE(x.ok()) << server.display().toStdString();

    TempDir work;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", server.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QString::fromStdString(work.path().string()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ORVANTA_GUI_PATH), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    xcb_window_t window = 0;
    for (const auto deadline = Clock::now() + kPatience; !window && Clock::now() < deadline;) {
        if (program.state() != QProcess::Running) break;
        window = x.viewable_window("Orvanta v1.0.0");
        if (!window) QThread::msleep(50);
    }
    ASSERT_NE(window, 0u) << "the window never appeared; program output:\n"
                          << program.readAllStandardOutput().toStdString();

    xcb_destroy_window(x.c, window);
    xcb_flush(x.c);

    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program ran on without its window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The close request's goodbye belongs to the close request alone.
    EXPECT_EQ(program.readAllStandardOutput().indexOf("Closing App..."), -1);
}
