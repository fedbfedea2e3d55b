#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/GraphicsSettings.h"

// One entry of the output-resolution menu: what it sets in RenderSettings.
struct Resolution {
    std::string name;  // menu text, e.g. "1080p (1920x1080)"
    int dpi;
    FigureSize figure_size;  // inches
};

// The menu entries in menu order.
const std::vector<Resolution>& resolutions();
// The entry selected at start-up.
inline constexpr std::string_view kDefaultResolution = "1080p (1920x1080)";

// Sets figure_size to 16 x 9, then dpi (and 16 x 12 for 480p) from the named entry.
// Throws std::invalid_argument for a name that is not in the menu.
void apply_resolution(RenderSettings& settings, std::string_view name);

// The channel menu: "L1", "L2", "R1", "R2" select signal positions 0 to 3.
struct ChannelEntry {
    std::string name;
    int channel_number;
};
const std::vector<ChannelEntry>& channel_map();
// Throws std::invalid_argument for a name that is not in the menu.
int channel_number_of(std::string_view name);
