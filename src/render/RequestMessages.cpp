/*
 * Composes the sentences that explain a refused output or channel. channel_signal_text and
 * channel_absence_text test the same range against the recording, so for one recording and one
 * number exactly one of them returns a text. Keep the two conditions opposite when changing
 * either.
 */
#include "render/RequestMessages.h"

#include <sstream>

#include "recording/EEGArray.h"
#include "render/DSADisplay.h"
#include "settings/Resolutions.h"

std::string unsupported_ending_text(const DSADisplay& renderer, const std::string& message)
{
    if (!renderer.outputFileName.empty()) return message;
    return message + " No output file is selected.";
}

// The number is used as an index into the menu's list, not compared with an entry's own
// channel_number.
std::string channel_choice_name(int channel_number)
{
    const auto& choices = channel_map();
    if (channel_number >= 0 && static_cast<std::size_t>(channel_number) < choices.size())
        return choices[static_cast<std::size_t>(channel_number)].name;
    return "channel " + std::to_string(channel_number);
}

std::optional<std::string> channel_signal_text(const EEGArray& recording, int channel_number)
{
    if (channel_number < 0 || static_cast<std::size_t>(channel_number) >= recording.channel_count())
        return std::nullopt;
    const auto k = static_cast<std::size_t>(channel_number);
    // Labels and rates may be shorter than the signal count: a missing label is shown as "", a
    // missing rate as the recording's common sampleRate.
    const std::string label = k < recording.channel_labels.size() ? recording.channel_labels[k] : "";
    const double rate =
        k < recording.channel_rates_hz.size() ? recording.channel_rates_hz[k] : recording.sampleRate;
    std::ostringstream text;
    text << "signal " << k << " \"" << label << "\", " << rate << " Hz";
    return text.str();
}

std::optional<std::string> channel_absence_text(const EEGArray& recording, int channel_number)
{
    if (channel_number >= 0 && static_cast<std::size_t>(channel_number) < recording.channel_count())
        return std::nullopt;
    const std::size_t signals = recording.channel_count();
    std::ostringstream text;
    text << "The recording has " << signals << (signals == 1 ? " signal; " : " signals; ");
    // A number inside the menu is named by its choice; one beyond it has no name, so the text
    // speaks of the signal alone.
    if (channel_number >= 0 && static_cast<std::size_t>(channel_number) < channel_map().size())
        text << channel_choice_name(channel_number) << " takes signal " << channel_number << ".";
    else
        text << "there is no signal " << channel_number << ".";
    return text.str();
}
