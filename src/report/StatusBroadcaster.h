#pragma once
#include <functional>
#include <stdexcept>
#include <string>

#include "report/StatusLevel.h"

// Receiver of status messages. Levels are the texts "info", "success", "warn",
// "error" and "except"; an implementation throws StatusException for "except"
// and ignores levels it does not know.
class StatusBroadcaster {
public:
    virtual ~StatusBroadcaster() = default;
    virtual void broadcast(const std::string& msg, const std::string& log_level = "info") = 0;
    // A plain console line beside the status (a reason, a diagnostic): printed
    // uncoloured, never shown on the status line. Standard output unless overridden.
    virtual void print_line(const std::string& line);
};

// What level "except" raises into the calling operation.
class StatusException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The same sink as a function, for the layers below the renderer: the renderer passes
// one that forwards to its broadcaster (DSADisplay::external_broadcast).
using StatusBroadcast = std::function<void(const std::string& msg, LogLevel level)>;
