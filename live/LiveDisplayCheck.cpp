/*
 * Finds out whether a window could open before Qt is asked to open one. The offscreen and minimal
 * platforms are refused by name, xcb is tried with a real connection to DISPLAY, and other
 * platforms pass untested.
 */
#include "live/LiveDisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::optional<std::string> live_display_problem()
{
    // Qt takes the platform from QT_QPA_PLATFORM, its first entry when it lists
    // fallbacks; this build's default is xcb.
    std::string platform = environment("QT_QPA_PLATFORM");
    // Without a separator find_first_of gives npos and the whole string stays; "xcb;wayland"
    // becomes "xcb".
    platform = platform.substr(0, platform.find_first_of(";:"));
    if (platform.empty()) platform = "xcb";
    if (platform == "offscreen" || platform == "minimal" || platform == "minimalegl")
        return "--play needs a display; the Qt platform '" + platform +
               "' (QT_QPA_PLATFORM) shows no window.";
    if (platform != "xcb") return std::nullopt;

    const std::string display = environment("DISPLAY");
    if (display.empty()) return std::string("--play needs a display, and DISPLAY is not set.");
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object is released either way.
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reached) return "--play needs a display; the X display '" + display + "' cannot be reached.";
    return std::nullopt;
}
