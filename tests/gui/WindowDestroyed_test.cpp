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

#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: these bound waits for start-up on a loaded machine, they measure nothing.
constexpr auto kPatience = std::chrono::seconds(30);

// An Xvfb of its own on the first free display number, which it writes on its stdout.
class PrivateXServer {
public:
    PrivateXServer()
    {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        server_.start();
        if (!server_.waitForStarted(30000)) return;
        QByteArray out;
        const auto deadline = Clock::now() + kPatience;
        while (!out.contains('\n') && Clock::now() < deadline && server_.waitForReadyRead(1000))
            out += server_.readAllStandardOutput();
        if (out.contains('\n')) display_ = ":" + QString::fromLatin1(out.trimmed());
    }
    ~PrivateXServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(10000)) server_.kill();
        server_.waitForFinished();
    }
    const QString& display() const { return display_; }  // empty when it did not start

private:
    QProcess server_;
    QString display_;
};

struct XConnection {
    xcb_connection_t* c;
    explicit XConnection(const QString& display) : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~XConnection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
};

std::string text_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               nullptr),
        &free);
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

// The viewable top-level window titled `title`, or 0. Without a window manager every
// top-level window is a child of the root.
xcb_window_t find_viewable_window(xcb_connection_t* c, const std::string& title)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (text_property(c, children[i], XCB_ATOM_WM_NAME) == title) return children[i];
    }
    return 0;
}

}  // namespace

TEST(WindowDestroyed, AWindowDestroyedByAnotherClientEndsTheProgram)
{
    PrivateXServer server;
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
        window = find_viewable_window(x.c, "Orvanta v1.0.0");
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
