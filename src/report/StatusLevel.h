#pragma once
#include <optional>
#include <string>
#include <string_view>

// The five status levels. Outside the program (the broadcaster contract, the console)
// they are the texts "info", "success", "warn", "error" and "except".
enum class StatusLevel { info, success, warn, error, except };

// The level a text names, or none for any other text.
constexpr std::optional<StatusLevel> parse_status_level(std::string_view text)
{
    if (text == "info") return StatusLevel::info;
    if (text == "success") return StatusLevel::success;
    if (text == "warn") return StatusLevel::warn;
    if (text == "error") return StatusLevel::error;
    if (text == "except") return StatusLevel::except;
    return std::nullopt;
}

std::string_view status_level_text(StatusLevel level);

// A level as the program writes it: from a StatusLevel, or from a text literal that is
// checked while compiling, so that a misspelt level ("eror") does not build.
class LogLevel {
public:
    constexpr LogLevel(StatusLevel level) : level_(level) {}
    consteval LogLevel(const char* text) : level_(from_literal(text)) {}

    constexpr StatusLevel level() const { return level_; }
    std::string text() const { return std::string(status_level_text(level_)); }

private:
    static consteval StatusLevel from_literal(const char* text)
    {
        const auto level = parse_status_level(text);
        if (!level) throw "unknown status level: use info, success, warn, error or except";
        return *level;
    }
    StatusLevel level_;
};

// The console colour of each printing level; none for "except" and unknown levels.
std::optional<std::string_view> console_colour(std::string_view log_level);

inline constexpr std::string_view kConsoleReset = "\x1b[0m";

// True for the five levels a broadcaster knows.
bool is_known_level(std::string_view log_level);

// The console line of a message: colour, message, reset (no line break).
std::string coloured_console_line(std::string_view msg, std::string_view colour);
