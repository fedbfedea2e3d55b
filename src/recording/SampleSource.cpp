/*
 * Serves ranges of one channel from a short list of fixed-size blocks, most recently used first.
 * read checks the range, takes the lock and copies block by block; block finds each one in the
 * list or reads it through a ChannelReader, which is kept while the blocks to be read follow one
 * another.
 */
#include "recording/SampleSource.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
void check_range(int64_t length, int64_t first, std::size_t count)
{
    // Subtracting from length avoids overflow in first + count; an empty range at first == length
    // passes.
    if (first < 0 || static_cast<int64_t>(count) > length - first)
        throw std::out_of_range("The channel has no samples " + std::to_string(first) + " to " +
                                std::to_string(first + static_cast<int64_t>(count)) + ".");
}
}  // namespace

RecordedChannel::RecordedChannel(const EEGArray& recording, std::size_t k)
    : recording_(recording), k_(k), length_(recording.channel_length(k))
{
    if (k >= recording.channel_count())
        throw std::out_of_range("There is no channel " + std::to_string(k) + ".");
}

const RecordedChannel::Block& RecordedChannel::block(int64_t index) const
{
    const auto found =
        std::find_if(blocks_.begin(), blocks_.end(), [index](const Block& b) { return b.index == index; });
    if (found != blocks_.end()) {
        blocks_.splice(blocks_.begin(), blocks_, found);
        return blocks_.front();
    }
    const int64_t first = index * kBlockSamples;
    if (!reader_ || reader_at_ != index) {
        reader_.reset();  // a failed opening leaves no reader at a wrong place
        reader_ = std::make_unique<EEGArray::ChannelReader>(recording_, k_, first);
    }
    Block b;
    b.index = index;
    // The least recently used block hands its buffer to the new one.
    if (blocks_.size() >= kBlocksKept) {
        b.samples = std::move(blocks_.back().samples);
        blocks_.pop_back();
    }
    b.samples.resize(static_cast<std::size_t>(std::min(kBlockSamples, length_ - first)));
    reader_at_ = -1;  // a failed read leaves the reader where no block begins
    reader_->read_next(b.samples);
    reader_at_ = index + 1;
    // Listed only once the read has succeeded, so no half-filled block can be found later.
    blocks_.push_front(std::move(b));
    return blocks_.front();
}

void RecordedChannel::read(int64_t first, std::span<double> out) const
{
    check_range(length_, first, out.size());
    // Even a const read reorders the list and moves the reader.
    const std::lock_guard lock(mutex_);
    for (std::size_t done = 0; done < out.size();) {
        const int64_t at = first + static_cast<int64_t>(done);
        const Block& b = block(at / kBlockSamples);
        const auto offset = static_cast<std::size_t>(at % kBlockSamples);
        // With blocks of 100 samples, 250 samples from 150 on would be copied as 50, 100 and 100.
        const std::size_t m = std::min(out.size() - done, b.samples.size() - offset);
        std::copy_n(b.samples.begin() + static_cast<std::ptrdiff_t>(offset), m, out.begin() + done);
        done += m;
    }
}
