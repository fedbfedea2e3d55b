#include <gtest/gtest.h>

#include <vector>

#include "recording/EEGArray.h"
#include "recording/WindowEpochs.h"

namespace {

// 100 epochs of 10 samples, channel 0 numbered by sample.
EEGArray recording_with_gaps(std::vector<EEGArray::GapSpan> gaps)
{
    EEGArray rec;
    rec.sampleRate = 4;
    rec.data.assign(1, std::vector<double>(1000, 0.0));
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
    EXPECT_EQ(gap_epochs(rec, 10, 0, 10),
              (std::vector<bool>{false, false, true, false, false, true, true, false, true, false}));
    // Counted from another first epoch, and beyond the recording (no gap there).
    EXPECT_EQ(gap_epochs(rec, 10, 5, 3), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(gap_epochs(rec, 10, -2, 3), (std::vector<bool>{false, false, false}));
    // Data epochs: inside the recording and no gap.
    EXPECT_EQ(data_epochs(rec, 10, -2, 5), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(data_epochs(rec, 10, 98, 4), (std::vector<bool>{true, true, false, false}));
}

TEST(WindowEpochs, TheWindowEndsWhereTheDSAFrameEndsIt)
{
    const EEGArray rec = recording_with_gaps({});
    // 10-sample epochs at 4 Hz are 2.5 s: a start of 26 s ends the window after epoch 9.
    EXPECT_EQ(dsa_window_end_epoch(rec, 10, 26.0), 10);
    EXPECT_EQ(dsa_window_end_epoch(rec, 10, 24.9), 9);
    EXPECT_EQ(dsa_window_end_epoch(rec, 10, 1e300), 100);  // clamped to the whole epochs
    // Column c of a window of 4 shows epoch end - 4 + c: the frame's first column is
    // lead-in exactly when that epoch is negative.
    const DSAMatrix m = rec.get_dsa_frame(2.5, 10.0, 2.0, 7.5, 0);
    EXPECT_EQ(m.cols, 4);
    EXPECT_EQ(dsa_window_end_epoch(rec, 10, 7.5) - m.cols, -1);
}
