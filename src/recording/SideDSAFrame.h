#pragma once
#include <vector>

#include "recording/EEGArray.h"
#include "settings/DisplaySettings.h"

// The DSA matrix of one side: its channel's get_dsa_frame, or for the mean the dB of
// the mean of both channels' bin powers. Throws as get_dsa_frame.
DSAMatrix side_dsa_frame(const EEGArray& eeg, bool left, SideSource source, double T_fast, double T_slow,
                         double max_plot_frequency, double start_time_seconds,
                         const SpectralEstimate& estimate);

// The recording epoch shown in column 0 of get_dsa_frame's window ending at
// start_time_seconds (negative: lead-in), as get_dsa_frame places it.
int64_t window_first_epoch(const EEGArray& eeg, double T_fast, double T_slow, double start_time_seconds);

// What the digital limits of channel c give, or unknown limits when the recording has
// none for it.
ClipLevels clip_levels_of(const EEGArray& eeg, int channel);

// The flags of the epochs of channels `channels` (OR of them): epochs first .. first +
// count - 1. Throws std::invalid_argument as detect_artefacts, and for a channel the
// recording lacks.
std::vector<uint8_t> side_artefacts(const EEGArray& eeg, const std::vector<int>& channels, double T_fast,
                                    int64_t first, int64_t count, const SpectralEstimate& estimate,
                                    const ArtefactCriteria& criteria);
