/*
 * Keeps the resolution and channel menus as tables and looks entries up by exact, case-sensitive
 * name. Each table is a function-local static, built on the first call, so the returned references
 * stay valid while the program runs.
 */
#include "settings/Resolutions.h"

#include <stdexcept>

const std::vector<Resolution>& resolutions()
{
    // 4K uses 240 dpi: 16 x 9 in at 240 dpi is the 3840 x 2160 the entry promises.
    static const std::vector<Resolution> table = {
        {"360p (640x360)", 40, {16, 9}},  {"480p (640x480)", 40, {16, 12}},
        {"720p (1280x720)", 80, {16, 9}}, {"1080p (1920x1080)", 120, {16, 9}},
        {"2560x1440", 160, {16, 9}},      {"4K (3840x2160)", 240, {16, 9}},
    };
    return table;
}

void apply_resolution(RenderSettings& settings, std::string_view name)
{
    // Settings are written only on a match, so an unknown name leaves them untouched. "480p
    // (640x480)" gives 16 x 12 in at 40 dpi, hence 640 x 480 pixels.
    for (const auto& entry : resolutions()) {
        if (entry.name != name) continue;
        settings.dpi = entry.dpi;
        settings.figure_size = entry.figure_size;
        return;
    }
    throw std::invalid_argument("Unknown resolution: " + std::string(name));
}

const std::vector<ChannelEntry>& channel_map()
{
    static const std::vector<ChannelEntry> table = {{"L1", 0}, {"L2", 1}, {"R1", 2}, {"R2", 3}};
    return table;
}

int channel_number_of(std::string_view name)
{
    for (const auto& entry : channel_map())
        if (entry.name == name) return entry.channel_number;
    throw std::invalid_argument("Unknown channel: " + std::string(name));
}
