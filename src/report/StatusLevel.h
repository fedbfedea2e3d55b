#pragma once
#include <optional>
#include <string>
#include <string_view>

// The console colour of each printing level; none for "except" and unknown levels.
std::optional<std::string_view> console_colour(std::string_view log_level);

inline constexpr std::string_view kConsoleReset = "\x1b[0m";

// True for the five levels a broadcaster knows.
bool is_known_level(std::string_view log_level);

// The console line of a message: colour, message, reset (no line break).
std::string coloured_console_line(std::string_view msg, std::string_view colour);
