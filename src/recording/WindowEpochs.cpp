#include "recording/WindowEpochs.h"

#include <algorithm>
#include <cmath>

#include "recording/EEGArray.h"

int64_t dsa_window_end_epoch(const EEGArray& recording, int64_t num_samples, double start_time_seconds)
{
    // Clamped in double, so that a huge start time never overflows the conversion.
    const int64_t whole_epochs = std::max<int64_t>(recording.totalNumSamples, 0) / num_samples;
    const double unclamped =
        std::floor(start_time_seconds * recording.sampleRate / static_cast<double>(num_samples));
    return unclamped >= static_cast<double>(whole_epochs) ? whole_epochs : static_cast<int64_t>(unclamped);
}

std::vector<bool> gap_epochs(const EEGArray& recording, int64_t num_samples, int64_t first_epoch,
                             int64_t count)
{
    std::vector<bool> gap(static_cast<std::size_t>(std::max<int64_t>(count, 0)), false);
    const auto& spans = recording.gap_spans;
    if (spans.empty() || num_samples <= 0) return gap;
    // Spans are sorted and apart: walk them once alongside the epochs.
    std::size_t s = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t begin = (first_epoch + i) * num_samples, end = begin + num_samples;
        while (s < spans.size() && spans[s].start_sample + spans[s].length_samples <= begin) ++s;
        int64_t zeros = 0;
        for (std::size_t k = s; k < spans.size() && spans[k].start_sample < end; ++k)
            zeros += std::min(end, spans[k].start_sample + spans[k].length_samples) -
                     std::max(begin, spans[k].start_sample);
        gap[static_cast<std::size_t>(i)] = 2 * zeros >= num_samples;
    }
    return gap;
}

std::vector<bool> data_epochs(const EEGArray& recording, int64_t num_samples, int64_t first_epoch,
                              int64_t count)
{
    std::vector<bool> data = gap_epochs(recording, num_samples, first_epoch, count);
    const int64_t whole_epochs =
        num_samples > 0 ? std::max<int64_t>(recording.totalNumSamples, 0) / num_samples : 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t epoch = first_epoch + i;
        data[static_cast<std::size_t>(i)] =
            !data[static_cast<std::size_t>(i)] && epoch >= 0 && epoch < whole_epochs;
    }
    return data;
}
