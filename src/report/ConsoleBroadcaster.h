#pragma once
#include <iosfwd>
#include <string>

#include "report/StatusBroadcaster.h"

// The command line's broadcaster: one line per message, coloured like the window's
// console lines where colour is on. "except" prints nothing and throws. It remembers
// whether any "error" was reported, so the caller can set its exit code.
class ConsoleBroadcaster : public StatusBroadcaster {
public:
    // Every line on `out`.
    ConsoleBroadcaster(std::ostream& out, bool coloured);
    // "error" messages and plain console lines (the causes and diagnostics printed
    // beside the status) on `err`, the other levels on `out`; each stream coloured or not.
    ConsoleBroadcaster(std::ostream& out, bool out_coloured, std::ostream& err, bool err_coloured);

    void broadcast(const std::string& msg, const std::string& log_level = "info") override;
    void print_line(const std::string& line) override;

    bool saw_error() const { return saw_error_; }
    const std::string& last_message() const { return last_message_; }

private:
    std::ostream& out_;
    bool out_coloured_;
    std::ostream& err_;
    bool err_coloured_;
    bool saw_error_ = false;
    std::string last_message_;
};
