/*
 * Builds what one side of the display needs from a recording: its spectrogram matrix, the epoch
 * that the window's first column stands for, and the artefact flags of its epochs. All three cut
 * the recording into epochs of T_fast seconds. Epoch numbers count from the start of the recording
 * and may be negative where a window begins before it.
 */
#include "recording/SideDSAFrame.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "spectral/BilateralMatrix.h"
#include "spectral/EpochGrid.h"

DSAMatrix side_dsa_frame(const EEGArray& eeg, bool left, SideSource source, double T_fast, double T_slow,
                         double max_plot_frequency, double start_time_seconds,
                         const SpectralEstimate& estimate)
{
    const std::vector<int> channels = side_channels(left, source);
    // The first channel's frame is always computed; with a second channel the same window, epoch
    // lengths and estimate are passed again, so that the two matrices can be averaged bin by bin.
    DSAMatrix matrix =
        eeg.get_dsa_frame(T_fast, T_slow, max_plot_frequency, start_time_seconds, channels[0], estimate);
    if (channels.size() == 1) return matrix;
    return mean_power_matrix(matrix, eeg.get_dsa_frame(T_fast, T_slow, max_plot_frequency, start_time_seconds,
                                                       channels[1], estimate));
}

int64_t window_first_epoch(const EEGArray& eeg, double T_fast, double T_slow, double start_time_seconds)
{
    const int64_t n = EpochGrid::samples_per_epoch(eeg.sampleRate, T_fast);
    const int64_t whole_epochs = std::max<int64_t>(eeg.totalNumSamples, 0) / n;
    // At 256 Hz with T_fast 2 s, n is 512; a start of 61 s gives 30.5, so 30, and with T_slow 20 s
    // the result is 30 - 10 = 20. The comparison with whole_epochs is made in double, before a
    // large value is converted to an integer.
    const double unclamped = std::floor(start_time_seconds * eeg.sampleRate / static_cast<double>(n));
    const int64_t start_frame =
        unclamped >= static_cast<double>(whole_epochs) ? whole_epochs : static_cast<int64_t>(unclamped);
    return start_frame - static_cast<int64_t>(T_slow / T_fast);
}

ClipLevels clip_levels_of(const EEGArray& eeg, int channel)
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (channel < 0 || static_cast<size_t>(channel) >= eeg.channel_clip_levels.size()) return {};
    return eeg.channel_clip_levels[static_cast<size_t>(channel)];
}

std::vector<uint8_t> side_artefacts(const EEGArray& eeg, const std::vector<int>& channels, double T_fast,
                                    int64_t first, int64_t count, const SpectralEstimate& estimate,
                                    const ArtefactCriteria& criteria)
{
    const int64_t n = EpochGrid::samples_per_epoch(eeg.sampleRate, T_fast);
    std::vector<uint8_t> flags(static_cast<size_t>(std::max<int64_t>(count, 0)), 0);
    for (int c : channels) {
        if (c < 0 || static_cast<size_t>(c) >= eeg.channel_count())
            throw std::invalid_argument("The recording has no channel " + std::to_string(c) + ".");
        const auto k = static_cast<size_t>(c);
        // Only the window's whole epochs are read; the others get no flags, as before.
        const int64_t from = std::clamp<int64_t>(first, 0, eeg.channel_length(k) / std::max<int64_t>(n, 1));
        const int64_t to = std::clamp<int64_t>(first + std::max<int64_t>(count, 0), from,
                                               eeg.channel_length(k) / std::max<int64_t>(n, 1));
        // The samples begin at epoch `from`, so the first epoch is passed on relative to it. With
        // first = -3, count = 10 and 5 whole epochs, from is 0 and to is 5, and detect_artefacts
        // gets -3: the flags before and after those five epochs have no samples behind them.
        const std::vector<double> window = eeg.channel_samples(k, from * n, (to - from) * n);
        const auto one = detect_artefacts(window, eeg.sampleRate, n, first - from, count, estimate,
                                          clip_levels_of(eeg, c), criteria);
        for (size_t i = 0; i < flags.size(); ++i) flags[i] |= one[i];
    }
    return flags;
}
