/*
 * Maps status levels to their texts and console colours, and builds the coloured line.
 */
#include "report/StatusLevel.h"

std::string_view status_level_text(StatusLevel level)
{
    switch (level) {
    case StatusLevel::info:
        return "info";
    case StatusLevel::success:
        return "success";
    case StatusLevel::warn:
        return "warn";
    case StatusLevel::error:
        return "error";
    case StatusLevel::except:
        return "except";
    }
    // Reached only by a value outside the enumerators, which is then treated as "info".
    return "info";
}

std::optional<std::string_view> console_colour(std::string_view log_level)
{
    if (log_level == "info") return "\x1b[36m";
    if (log_level == "success") return "\x1b[32m";
    if (log_level == "warn") return "\x1b[33m";
    if (log_level == "error") return "\x1b[31m";
    // Callers must test for this empty result before using the colour.
    return std::nullopt;
}

bool is_known_level(std::string_view log_level) { return parse_status_level(log_level).has_value(); }

std::string coloured_console_line(std::string_view msg, std::string_view colour)
{
    std::string line;
    // Reserves the full length once, so the three appends need no further allocation.
    line.reserve(colour.size() + msg.size() + kConsoleReset.size());
    line.append(colour).append(msg).append(kConsoleReset);
    return line;
}
