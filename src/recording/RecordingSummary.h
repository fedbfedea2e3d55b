#pragma once
#include <cstddef>
#include <string>

class EEGArray;

// What a user needs to know of a loaded recording, as lines of text: the files in
// joined order, the rate every output reads, each channel with its label, samples,
// own rate and duration, which signal each channel choice ("L1" to "R2") takes (the
// loader takes signals by position, not by label), and the signals whose own rate
// differs from the recording's. Each line ends with a line break.
std::string recording_summary(const EEGArray& recording);

// The recording's annotations: their count, then the first `listed` with onset (s from
// the joined start), duration and text (its control bytes shown as visible_text does),
// and how many more there are. Each line ends with a line break; "Annotations: none"
// when there are none.
std::string annotation_summary(const EEGArray& recording, size_t listed = 5);

// The text with every control byte (below 0x20, and 0x7f) shown as "\x1b", so that a
// file's text printed on a terminal cannot drive it.
std::string visible_text(const std::string& text);
