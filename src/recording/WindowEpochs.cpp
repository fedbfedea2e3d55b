/*
 * Cuts a channel into epochs and tells which epochs of a window hold recorded data. channel_epochs
 * gives the rate, epoch length and epoch count that the other functions take, so it comes first.
 * Gap flags are computed from the recording's spans, and the data flags are their inverse, limited
 * to epochs inside the recording.
 */
#include "recording/WindowEpochs.h"

#include <algorithm>
#include <cmath>

#include "recording/EEGArray.h"
#include "spectral/EpochGrid.h"

ChannelEpochs channel_epochs(const EEGArray& recording, int channel, double T_fast)
{
    ChannelEpochs epochs;
    epochs.rate_hz = recording.channel_rate_hz(channel);
    epochs.num_samples = EpochGrid::samples_per_epoch(epochs.rate_hz, T_fast);
    // A channel with a rate of its own is measured by its own length; one at the common rate, or
    // an index outside the recording, by the recording's total.
    const bool own_length = epochs.rate_hz != recording.sampleRate && channel >= 0 &&
                            static_cast<std::size_t>(channel) < recording.channel_count();
    const int64_t samples = own_length ? recording.channel_length(static_cast<std::size_t>(channel))
                                       : std::max<int64_t>(recording.totalNumSamples, 0);
    // A partial epoch at the end is dropped: 1000 samples in epochs of 256 make 3.
    epochs.whole_epochs = samples / epochs.num_samples;
    return epochs;
}

int64_t dsa_window_end_epoch(const ChannelEpochs& epochs, double start_time_seconds)
{
    // Clamped in double, so that a huge start time never overflows the conversion.
    const double unclamped =
        std::floor(start_time_seconds * epochs.rate_hz / static_cast<double>(epochs.num_samples));
    // Only the upper end is limited; a negative start time gives a negative epoch.
    return unclamped >= static_cast<double>(epochs.whole_epochs) ? epochs.whole_epochs
                                                                 : static_cast<int64_t>(unclamped);
}

std::vector<bool> gap_epochs(const EEGArray& recording, const ChannelEpochs& epochs, int64_t first_epoch,
                             int64_t count)
{
    std::vector<bool> gap(static_cast<std::size_t>(std::max<int64_t>(count, 0)), false);
    const auto& spans = recording.gap_spans;
    if (spans.empty() || epochs.num_samples <= 0 || !(epochs.rate_hz > 0)) return gap;
    // Spans count channel 0's samples at sampleRate: epochs are measured in those units
    // (exactly, when the channel has that rate).
    const double scale = recording.sampleRate / epochs.rate_hz;
    // With sampleRate 256 and a channel at 128 Hz, an epoch of 256 samples is 512 of channel 0's.
    const double length = static_cast<double>(epochs.num_samples) * scale;
    // Spans are sorted and apart: walk them once alongside the epochs.
    std::size_t s = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double begin = static_cast<double>(first_epoch + i) * length, end = begin + length;
        const auto span_end = [&](std::size_t k) {
            return static_cast<double>(spans[k].start_sample + spans[k].length_samples);
        };
        while (s < spans.size() && span_end(s) <= begin) ++s;
        double zeros = 0;
        // k moves on while s stays, because a span that reaches past this epoch also counts in the
        // next.
        for (std::size_t k = s; k < spans.size() && static_cast<double>(spans[k].start_sample) < end; ++k)
            zeros += std::min(end, span_end(k)) - std::max(begin, static_cast<double>(spans[k].start_sample));
        // With epochs of 512 and a span over 200 to 700, epoch 0 holds 312 zeros and is a gap;
        // epoch 1 holds 188 and is not.
        gap[static_cast<std::size_t>(i)] = 2 * zeros >= length;
    }
    return gap;
}

std::vector<bool> data_epochs(const EEGArray& recording, const ChannelEpochs& epochs, int64_t first_epoch,
                              int64_t count)
{
    std::vector<bool> data = gap_epochs(recording, epochs, first_epoch, count);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t epoch = first_epoch + i;
        // The range test is needed because gap_epochs reports false outside the recording too,
        // which the inversion alone would turn into data.
        data[static_cast<std::size_t>(i)] =
            !data[static_cast<std::size_t>(i)] && epoch >= 0 && epoch < epochs.whole_epochs;
    }
    return data;
}
