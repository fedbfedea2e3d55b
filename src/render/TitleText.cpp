/*
 * Writes a picture's one-line title from four parts joined by "  |  ": channels, files, time
 * window and spectral estimate. picture_title is the entry and checks that a recording is loaded;
 * the helpers use eegData without a check, so they have to be reached through it.
 */
#include "render/TitleText.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "recording/ClockTime.h"
#include "render/DSADisplay.h"
#include "settings/Resolutions.h"

namespace {

// One decimal: 90 seconds give "1.5".
std::string minutes_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds / 60.0);
    return text;
}

// The bracket is opened in one step and closed in another. Signal 2 with the menu name R1 becomes
// "R1 (signal 2", then "R1 (signal 2, Fp2)" with a label or "R1 (signal 2)" without. Outside the
// menu it is "signal 2 (Fp2)" or just "signal 2".
std::string channel_text(const DSADisplay& r, int channel)
{
    std::string name = "signal " + std::to_string(channel);
    for (const ChannelEntry& entry : channel_map())
        if (entry.channel_number == channel) name = entry.name + " (" + name;
    const auto& labels = r.eegData->channel_labels;
    const std::string label = channel >= 0 && static_cast<std::size_t>(channel) < labels.size()
                                  ? labels[static_cast<std::size_t>(channel)]
                                  : std::string();
    // An open bracket shows that a menu entry matched, which decides between continuing that
    // bracket and opening one.
    const bool named = name.find('(') != std::string::npos;
    if (!label.empty())
        name += (named ? ", " : " (") + label + ")";
    else if (named)
        name += ")";
    return name;
}

// "Left: L1 (signal 0, Fp1)" or "Right: mean of R1 (signal 2, Fp2) and R2 (signal 3, F4)".
std::string side_text(const DSADisplay& r, bool left)
{
    // Relies on side_channels giving one or two channels: any size but 1 reads elements 0 and 1.
    const SideSource source = left ? r.displaySettings.left : r.displaySettings.right;
    const std::vector<int> channels = side_channels(left, source);
    std::string text = left ? "Left: " : "Right: ";
    if (channels.size() == 1) return text + channel_text(r, channels[0]);
    return text + "mean of " + channel_text(r, channels[0]) + " and " + channel_text(r, channels[1]);
}

// The channel, or both sides of the bilateral displays.
std::string channels_text(const DSADisplay& r)
{
    if (r.displaySettings.mode == DisplayMode::single)
        return channel_text(r, r.processingSettings.channel_number);
    return side_text(r, true) + "  |  " + side_text(r, false);
}

// Only the first file's name is shown, without its folders; several files add a count, as in
// "(first of 3 files)".
std::string files_text(const DSADisplay& r)
{
    const auto& read = r.eegData->load_report.read;
    if (read.empty()) return "no file";
    const std::string first = std::filesystem::path(read.front()).filename().string();
    if (read.size() == 1) return first;
    return first + " (first of " + std::to_string(read.size()) + " files)";
}

// Without a start clock the window is given in minutes from the start. With one, it is given in
// clock times, cut from the ISO text at offset 11, just after the date and the "T", for the 8
// characters of HH:MM:SS.
std::string window_text(const DSADisplay& r, double start_s, double end_s)
{
    if (!r.eegData->start_clock) return "min " + minutes_text(start_s) + " to " + minutes_text(end_s);
    const ClockPoint from = clock_after(*r.eegData->start_clock, start_s);
    const ClockPoint to = clock_after(*r.eegData->start_clock, end_s);
    // The seconds of ISO 8601 without the date and milliseconds.
    const auto time_of = [](ClockPoint t) { return iso_date_time(t).substr(11, 8); };
    std::string text = time_of(from) + " to " + time_of(to) + ", " + clock_date(from);
    // The end date is added only when the window runs past midnight.
    if (clock_date(to) != clock_date(from)) text += " to " + clock_date(to);
    return text;
}

// %g drops trailing zeros, so an NW of 4.0 reads "NW 4".
std::string estimate_text(const SpectralEstimate& e)
{
    if (!e.is_multitaper()) return estimator_name(e.estimator);
    char text[64];
    std::snprintf(text, sizeof text, "multitaper (NW %g, K %d)", e.nw, e.taper_count());
    return text;
}

}  // namespace

std::string picture_title(const DSADisplay& r, double window_start_s, double window_end_s)
{
    if (!r.eegData) return std::string();
    return channels_text(r) + "  |  " + files_text(r) + "  |  " +
           window_text(r, window_start_s, window_end_s) + "  |  " +
           estimate_text(r.processingSettings.spectral_estimate);
}
