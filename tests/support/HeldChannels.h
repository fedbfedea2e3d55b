#pragma once
#include <vector>

#include "recording/EEGArray.h"

// Every channel of a recording, copied, for tests that compare whole channels.
inline std::vector<std::vector<double>> channels_of(const EEGArray& recording)
{
    std::vector<std::vector<double>> out;
    for (size_t k = 0; k < recording.channel_count(); ++k)
        out.push_back(recording.channel_samples(k, 0, recording.channel_length(k)));
    return out;
}

// Changes channel k of a recording built by hand: `change` gets its samples to edit.
template <class Change> void edit_channel(EEGArray& recording, size_t k, Change change)
{
    auto channels = channels_of(recording);
    change(channels[k]);
    recording.set_channels(std::move(channels));
}
