/*
 * Decides from the environment whether the Qt platform can show a window, and returns a reason
 * text when it cannot. Platforms without a visible window are settled by must_show, other
 * platforms than xcb are accepted unchecked, and for xcb a trial connection to DISPLAY is opened
 * and closed.
 */
#include "live/DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::optional<std::string> display_problem(const std::string& who, bool must_show)
{
    // Qt takes the platform from QT_QPA_PLATFORM, its first entry when it lists
    // fallbacks; this build's default is xcb.
    std::string platform = environment("QT_QPA_PLATFORM");
    // "wayland;xcb" becomes "wayland"; without a separator the search gives npos and substr keeps
    // the whole text.
    platform = platform.substr(0, platform.find_first_of(";:"));
    if (platform.empty()) platform = "xcb";
    const bool shows_nothing = platform == "offscreen" || platform == "minimal" || platform == "minimalegl";
    if (shows_nothing)
        return must_show ? std::optional<std::string>(who + " needs a display; the Qt platform '" + platform +
                                                      "' (QT_QPA_PLATFORM) shows no window.")
                         : std::nullopt;
    if (platform != "xcb") return std::nullopt;

    const std::string display = environment("DISPLAY");
    if (display.empty()) return who + " needs a display, and DISPLAY is not set.";
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns a connection object even when it fails, so it is released in both cases.
    xcb_disconnect(connection);
    if (!reached) return who + " needs a display; the X display '" + display + "' cannot be reached.";
    return std::nullopt;
}
