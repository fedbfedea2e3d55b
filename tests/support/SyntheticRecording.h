#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "recording/EEGArray.h"

// A recording built in memory: `channels` channels of `num_samples` at `rate` Hz,
// sample i of channel k being sample(k, i) in mV.
template <class Sample>
std::unique_ptr<EEGArray> synthetic_recording(double rate, std::size_t num_samples, int channels,
                                              Sample sample)
{
    auto rec = std::make_unique<EEGArray>();
    rec->sampleRate = rate;
    std::vector<std::vector<double>> data(static_cast<std::size_t>(channels),
                                          std::vector<double>(num_samples));
    for (int k = 0; k < channels; ++k)
        for (std::size_t i = 0; i < num_samples; ++i) data[static_cast<std::size_t>(k)][i] = sample(k, i);
    rec->set_channels(std::move(data));
    rec->totalNumSamples = static_cast<int64_t>(num_samples);
    return rec;
}
