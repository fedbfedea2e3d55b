#pragma once
#include <cstdint>
#include <vector>

class EEGArray;

// How one channel is cut into the DSA's epochs, as get_dsa_frame cuts it: at the
// channel's own rate, num_samples samples each, counted from the first sample.
struct ChannelEpochs {
    double rate_hz = 0;
    int64_t num_samples = 0;   // floor(rate_hz x T_fast)
    int64_t whole_epochs = 0;  // of channel 0 at its rate, else of the channel itself
};
// Throws std::invalid_argument when an epoch holds no sample (as EpochGrid does).
ChannelEpochs channel_epochs(const EEGArray& recording, int channel, double T_fast);

// The epoch that follows the last one in the DSA window ending at start_time_seconds:
// floor(start x rate / num_samples), at most whole_epochs. The window's column c
// shows epoch end - columns + c; a negative epoch is lead-in.
int64_t dsa_window_end_epoch(const ChannelEpochs& epochs, double start_time_seconds);

// For each epoch first_epoch .. first_epoch + count - 1: true when at least half of its
// time lies in zeros put in for a gap (EEGArray::gap_spans) rather than recorded data.
// Epochs outside the recording are no gap.
std::vector<bool> gap_epochs(const EEGArray& recording, const ChannelEpochs& epochs, int64_t first_epoch,
                             int64_t count);

// For the same epochs: true when the epoch holds recorded data, that is lies inside
// the recording (not lead-in) and is no gap epoch.
std::vector<bool> data_epochs(const EEGArray& recording, const ChannelEpochs& epochs, int64_t first_epoch,
                              int64_t count);
