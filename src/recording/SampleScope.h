#pragma once

// Which samples a load holds. The headers and the annotation signals are read in every
// case, so the channels' lengths, rates, labels, gaps and annotations are always known.
enum class SampleScope {
    every_channel,  // every sample of every channel, in data
    none,           // no samples: data stays empty (what a summary or the annotations need)
};
