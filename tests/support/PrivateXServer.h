#pragma once
// A private X server for tests that run a program with a real window, and a client
// connection that finds, measures and closes that window as a window manager would.
#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <xcb/xcb.h>

// An Xvfb of its own on the first free display number, which it writes on its stdout.
class PrivateXServer {
public:
    explicit PrivateXServer(std::chrono::seconds patience = std::chrono::seconds(60))
    {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        server_.start();
        if (!server_.waitForStarted(30000)) return;
        QByteArray out;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!out.contains('\n') && std::chrono::steady_clock::now() < deadline &&
               server_.waitForReadyRead(1000))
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
    template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;

    xcb_connection_t* c;
    explicit XConnection(const QString& display) : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~XConnection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }

    xcb_atom_t atom(const char* name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The viewable top-level window titled `title`, or 0. Without a window manager
    // every top-level window is a child of the root.
    xcb_window_t viewable_window(const std::string& title) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            Reply<xcb_get_property_reply_t> name(
                xcb_get_property_reply(
                    c,
                    xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                    nullptr),
                &free);
            if (!name) continue;
            const std::string text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   static_cast<size_t>(xcb_get_property_value_length(name.get())));
            if (text == title) return children[i];
        }
        return 0;
    }

    QSize size_of(xcb_window_t window) const
    {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    }

    // What a window manager sends when the user clicks the window's close button.
    void ask_to_close(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
};
