#pragma once
#include <stdexcept>
#include <string>

// Receiver of status messages. Levels are the texts "info", "success", "warn",
// "error" and "except"; an implementation throws StatusException for "except"
// and ignores levels it does not know.
class StatusBroadcaster {
public:
    virtual ~StatusBroadcaster() = default;
    virtual void broadcast(const std::string& msg, const std::string& log_level = "info") = 0;
};

// What level "except" raises into the calling operation.
class StatusException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
