#pragma once
#include <iosfwd>
#include <string>

#include "report/StatusBroadcaster.h"

// The command line's broadcaster: one line per message on `out`, coloured like the
// window's console lines when `coloured` is set. "except" prints nothing and throws.
// It remembers whether any "error" was reported, so the caller can set its exit code.
class ConsoleBroadcaster : public StatusBroadcaster {
public:
    ConsoleBroadcaster(std::ostream& out, bool coloured);
    void broadcast(const std::string& msg, const std::string& log_level = "info") override;
    void print_line(const std::string& line) override;

    bool saw_error() const { return saw_error_; }
    const std::string& last_message() const { return last_message_; }

private:
    std::ostream& out_;
    bool coloured_;
    bool saw_error_ = false;
    std::string last_message_;
};
