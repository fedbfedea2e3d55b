#pragma once
#include <cstdint>
#include <vector>

class EEGArray;

// The epoch (of num_samples samples, counted from the first sample) that follows the
// last one in the DSA window ending at start_time_seconds, as get_dsa_frame places
// that window: floor(start x sampleRate / num_samples), at most the number of whole
// epochs of channel 0. The window's column c shows epoch end - columns + c; a negative
// epoch is lead-in.
int64_t dsa_window_end_epoch(const EEGArray& recording, int64_t num_samples, double start_time_seconds);

// For each epoch first_epoch .. first_epoch + count - 1: true when at least half of its
// samples are zeros put in for a gap (EEGArray::gap_spans) rather than recorded data.
// Epochs outside the recording are no gap.
std::vector<bool> gap_epochs(const EEGArray& recording, int64_t num_samples, int64_t first_epoch,
                             int64_t count);

// For the same epochs: true when the epoch holds recorded data, that is lies inside
// the recording (not lead-in) and is no gap epoch.
std::vector<bool> data_epochs(const EEGArray& recording, int64_t num_samples, int64_t first_epoch,
                              int64_t count);
