/*
 * Prints status messages as console lines, choosing stream and colour by level, and records errors
 * for the caller to query afterwards.
 */
#include "report/ConsoleBroadcaster.h"

#include <ostream>

#include "report/StatusLevel.h"

ConsoleBroadcaster::ConsoleBroadcaster(std::ostream& out, bool coloured)
    : ConsoleBroadcaster(out, coloured, out, coloured)
{
}

ConsoleBroadcaster::ConsoleBroadcaster(std::ostream& out, bool out_coloured, std::ostream& err,
                                       bool err_coloured)
    : out_(out), out_coloured_(out_coloured), err_(err), err_coloured_(err_coloured)
{
}

void ConsoleBroadcaster::broadcast(const std::string& msg, const std::string& log_level)
{
    // An unknown level returns before last_message_ changes.
    if (!is_known_level(log_level)) return;
    last_message_ = msg;
    // The flag is set before the throw, so saw_error() holds even if the exception is caught.
    if (log_level == "except") {
        saw_error_ = true;
        throw StatusException(msg);
    }
    const bool error = log_level == "error";
    if (error) saw_error_ = true;
    std::ostream& stream = error ? err_ : out_;
    // Has a value here: "except", the one known level without a colour, has already thrown.
    const auto colour = console_colour(log_level);
    if (error ? err_coloured_ : out_coloured_)
        stream << coloured_console_line(msg, *colour) << '\n';
    else
        stream << msg << '\n';
    stream.flush();
}

void ConsoleBroadcaster::print_line(const std::string& line)
{
    err_ << line << '\n';
    err_.flush();
}
