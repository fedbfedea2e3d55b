/*
 * Translates display modes and side sources to and from their names, and maps a side to its
 * channel positions and title. Names are matched whole and without regard to case, and an unknown
 * one throws with the accepted choices listed.
 */
#include "settings/DisplaySettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace {
// Must follow the order of DisplayMode's enumerators, since the index is cast to the mode and
// back.
constexpr std::array<const char*, 4> kModeNames = {"single", "bilateral", "mirrored", "asymmetry"};

std::string lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const char* channel_name(bool left, int which)
{
    return left ? (which ? "L2" : "L1") : (which ? "R2" : "R1");
}
}  // namespace

std::string display_mode_name(DisplayMode mode) { return kModeNames[static_cast<size_t>(mode)]; }

DisplayMode display_mode_from_name(const std::string& name)
{
    const std::string key = lower(name);
    for (size_t i = 0; i < kModeNames.size(); ++i)
        if (key == kModeNames[i]) return static_cast<DisplayMode>(i);
    throw std::invalid_argument("Unknown display '" + name +
                                "': use single, bilateral, mirrored or asymmetry.");
}

std::vector<std::string> display_mode_names() { return {kModeNames.begin(), kModeNames.end()}; }

std::string side_source_name(bool left, SideSource source)
{
    if (source == SideSource::mean) return "mean";
    return channel_name(left, source == SideSource::second ? 1 : 0);
}

SideSource side_source_from_name(bool left, const std::string& name)
{
    const std::string key = lower(name);
    // Compares with this side's own names, so "l1" is accepted for the left and refused for the
    // right.
    for (SideSource s : {SideSource::first, SideSource::second, SideSource::mean})
        if (key == lower(side_source_name(left, s))) return s;
    throw std::invalid_argument(std::string("Unknown ") + (left ? "left" : "right") + " side '" + name +
                                "': use " + channel_name(left, 0) + ", " + channel_name(left, 1) +
                                " or mean.");
}

std::vector<int> side_channels(bool left, SideSource source)
{
    // The right side starts at 2, so its second channel is 3 and its mean covers 2 and 3.
    const int base = left ? 0 : 2;
    switch (source) {
    case SideSource::first:
        return {base};
    case SideSource::second:
        return {base + 1};
    case SideSource::mean:
        // Leaves the switch for the return of both channels, the lower position first.
        break;
    }
    return {base, base + 1};
}

std::string side_title(bool left, SideSource source)
{
    const std::string side = left ? "Left" : "Right";
    if (source == SideSource::mean)
        return side + " (mean of " + channel_name(left, 0) + " and " + channel_name(left, 1) + ")";
    return side + " (" + side_source_name(left, source) + ")";
}
