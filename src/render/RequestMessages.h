#pragma once
#include <optional>
#include <string>

class DSADisplay;
class EEGArray;

// Texts that point a user at the cause of a refusal, shared by the request functions,
// the renderer and the window.

// `message` (a refused output ending), followed by " No output file is selected." when
// the renderer has no output file: an empty name has the ending ".".
std::string unsupported_ending_text(const DSADisplay& renderer, const std::string& message);

// The name of a channel choice in the window's menu ("R2"), or "channel {n}" for a
// number outside the menu.
std::string channel_choice_name(int channel_number);

// What channel choice `channel_number` takes of `recording`: `signal 2 "EEG Fp2", 256 Hz`,
// or none when the recording has no such signal (see channel_absence_text).
std::optional<std::string> channel_signal_text(const EEGArray& recording, int channel_number);

// Why channel choice `channel_number` takes nothing of `recording`, e.g. "The
// recording has 1 signal; R2 takes signal 3."; none when it takes a signal.
std::optional<std::string> channel_absence_text(const EEGArray& recording, int channel_number);
