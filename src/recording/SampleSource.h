#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "recording/EEGArray.h"

// One channel's samples (mV) for readers that take them a range at a time, from any
// thread, without holding the whole channel.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual int64_t length() const = 0;
    // Samples first .. first + out.size() - 1. Throws std::out_of_range beyond the
    // channel, and what the recording's reading throws.
    virtual void read(int64_t first, std::span<double> out) const = 0;
};

// A recording's channel k, read from its files in blocks through one reader that goes
// on in order, the last few blocks kept: readers near each other on any thread share
// them, and a pass in order reads each record once. The recording must outlive it.
class RecordedChannel final : public SampleSource {
public:
    static constexpr int64_t kBlockSamples = int64_t{1} << 16;
    static constexpr std::size_t kBlocksKept = 16;

    RecordedChannel(const EEGArray& recording, std::size_t k);
    int64_t length() const override { return length_; }
    void read(int64_t first, std::span<double> out) const override;

private:
    struct Block {
        int64_t index = 0;
        std::vector<double> samples;
    };
    const Block& block(int64_t index) const;  // with mutex_ held

    const EEGArray& recording_;
    std::size_t k_;
    int64_t length_;
    mutable std::mutex mutex_;
    mutable std::list<Block> blocks_;  // the most recently used first
    mutable std::unique_ptr<EEGArray::ChannelReader> reader_;
    mutable int64_t reader_at_ = -1;  // the block reader_ reads next
};
