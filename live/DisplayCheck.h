#pragma once
#include <optional>
#include <string>

// Why no window could be shown on the display the environment names, or nothing
// when one can: Qt aborts the process when its platform cannot start, so this is
// asked first. `who` begins the reason ("Orvanta needs a display, and ...").
// Platforms that show nothing (offscreen, minimal) count as a display unless
// `must_show` is set.
std::optional<std::string> display_problem(const std::string& who, bool must_show);
