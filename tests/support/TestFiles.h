#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/StatusBroadcaster.h"

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps every (message, level) it is given, and raises nothing.
struct RecordingBroadcaster : StatusBroadcaster {
    using Messages = std::vector<std::pair<std::string, std::string>>;
    Messages messages;
    // For fixtures whose pictures saturate any fixed colour range (tones over the
    // transform's rounding noise): leaves out that warning, which has tests of its own.
    bool ignore_saturation_warnings = false;
    void broadcast(const std::string& msg, const std::string& level) override
    {
        if (ignore_saturation_warnings && level == "warn" && msg.starts_with("The colour range saturates"))
            return;
        messages.emplace_back(msg, level);
    }
};
