#pragma once
#include <functional>
#include <span>

// One pass over a channel from its first sample: calls `take` with consecutive blocks
// of its samples (mV), in order, of any lengths. A pass may be run more than once and
// gives the same samples each time; what `take` throws ends the pass and reaches the
// caller. Lets a computation over a whole channel hold a block, not the channel.
using SampleBlocks = std::function<void(const std::function<void(std::span<const double>)>& take)>;
