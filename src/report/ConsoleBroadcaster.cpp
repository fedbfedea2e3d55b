#include "report/ConsoleBroadcaster.h"

#include <ostream>

#include "report/StatusLevel.h"

ConsoleBroadcaster::ConsoleBroadcaster(std::ostream& out, bool coloured)
    : out_(out), coloured_(coloured)
{
}

void ConsoleBroadcaster::broadcast(const std::string& msg, const std::string& log_level)
{
    if (!is_known_level(log_level)) return;
    last_message_ = msg;
    if (log_level == "except") {
        saw_error_ = true;
        throw StatusException(msg);
    }
    if (log_level == "error") saw_error_ = true;
    const auto colour = console_colour(log_level);
    if (coloured_)
        out_ << coloured_console_line(msg, *colour) << '\n';
    else
        out_ << msg << '\n';
    out_.flush();
}

void ConsoleBroadcaster::print_line(const std::string& line)
{
    out_ << line << '\n';
    out_.flush();
}
