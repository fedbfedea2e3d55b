#pragma once
#include <optional>
#include <string>

// orvanta-cli's --play: the animation in the live window.

// Why no window can be shown from here, or none. Checked before the QApplication is
// made, which would abort the program on an X display it cannot reach.
std::optional<std::string> live_display_problem();
