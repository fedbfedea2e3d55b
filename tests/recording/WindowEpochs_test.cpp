#include <gtest/gtest.h>

#include <vector>

#include "recording/EEGArray.h"
#include "recording/WindowEpochs.h"

namespace {

// 250 s: channel 0 at 4 Hz (100 epochs of 10 samples in 2.5 s), channel 1 at 2 Hz.
EEGArray recording_with_gaps(std::vector<EEGArray::GapSpan> gaps)
{
    EEGArray rec;
    rec.sampleRate = 4;
    rec.set_channels({std::vector<double>(1000, 0.0), std::vector<double>(500, 0.0)});
    rec.channel_rates_hz = {4, 2};
    rec.totalNumSamples = 1000;
    rec.gap_spans = std::move(gaps);
    return rec;
}

}  // namespace

TEST(WindowEpochs, AnEpochIsAGapWhenAtLeastHalfOfItIsFilledIn)
{
    // Epoch 2 is 20..29: 5 of its samples in the first span (half: a gap); epoch 3
    // 30..39 has 4 (not); epochs 5 and 6 lie wholly inside the second; epoch 8 takes 3
    // from the end of one span and 3 from the start of the next (6: a gap).
    const EEGArray rec = recording_with_gaps({{25, 9}, {50, 20}, {80, 3}, {87, 5}});
    const ChannelEpochs epochs = channel_epochs(rec, 0, 2.5);
    EXPECT_EQ(epochs.num_samples, 10);
    EXPECT_EQ(gap_epochs(rec, epochs, 0, 10),
              (std::vector<bool>{false, false, true, false, false, true, true, false, true, false}));
    // Counted from another first epoch, and beyond the recording (no gap there).
    EXPECT_EQ(gap_epochs(rec, epochs, 5, 3), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(gap_epochs(rec, epochs, -2, 3), (std::vector<bool>{false, false, false}));
    // Data epochs: inside the recording and no gap.
    EXPECT_EQ(data_epochs(rec, epochs, -2, 5), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(data_epochs(rec, epochs, 98, 4), (std::vector<bool>{true, true, false, false}));

    // A channel at half the rate has epochs of 5 samples over the same 2.5 s: the
    // spans, in channel 0's samples, fall on the same epochs.
    const ChannelEpochs slow = channel_epochs(rec, 1, 2.5);
    EXPECT_EQ(slow.num_samples, 5);
    EXPECT_EQ(slow.whole_epochs, 100);
    EXPECT_EQ(gap_epochs(rec, slow, 0, 10), gap_epochs(rec, epochs, 0, 10));
}

TEST(WindowEpochs, TheWindowEndsWhereTheDSAFrameEndsIt)
{
    const EEGArray rec = recording_with_gaps({});
    const ChannelEpochs epochs = channel_epochs(rec, 0, 2.5);
    // A start of 26 s ends the window after epoch 9.
    EXPECT_EQ(dsa_window_end_epoch(epochs, 26.0), 10);
    EXPECT_EQ(dsa_window_end_epoch(epochs, 24.9), 9);
    EXPECT_EQ(dsa_window_end_epoch(epochs, 1e300), 100);  // clamped to the whole epochs
    // Column c of a window of 4 shows epoch end - 4 + c: the frame's first column is
    // lead-in exactly when that epoch is negative, for either channel.
    for (int channel : {0, 1}) {
        const DSAMatrix m = rec.get_dsa_frame(2.5, 10.0, 0.8, 7.5, channel);
        ASSERT_EQ(m.cols, 4);
        EXPECT_EQ(dsa_window_end_epoch(channel_epochs(rec, channel, 2.5), 7.5) - m.cols, -1);
        // The lead-in has power at 0 Hz (the last row); the recording's zeros have none.
        EXPECT_GT(m.at(m.rows - 1, 0), -2000.0) << channel;
        EXPECT_EQ(m.at(m.rows - 1, 1), -2000.0) << channel;
    }
}
