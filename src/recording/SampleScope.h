#pragma once

// Which samples a load holds. The headers and the annotation signals are read in every
// case, so the channels' lengths, rates, labels, gaps and annotations are always known.
enum class SampleScope {
    every_channel,  // every sample of every channel, held
    // No samples: an output reads what it draws from the files (channel_samples,
    // ChannelReader), so memory does not grow with the recording.
    none,
};
