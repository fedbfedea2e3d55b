// The sides of the bilateral displays, and the clip levels the loader exposes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "recording/SideDSAFrame.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"

// Channels 0 and 1 form the left side, 2 and 3 the right. With equal channels the mean must be
// exactly the single channel's frame, so the left side is compared without a tolerance.
TEST(SideDSAFrame, MeanOfTwoIdenticalChannelsIsEitherChannelAndOfTwoOthersTheMeanPower)
{
    EEGArray eeg;
    eeg.sampleRate = 256;
    std::vector<double> a(256 * 120), b(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = 0.02 * std::sin(2 * std::numbers::pi * 10 * static_cast<double>(i) / 256) +
               1e-4 * std::cos(i * 0.7);
        b[i] = 2 * a[i];  // 6.02 dB more power in every bin
    }
    eeg.set_channels({a, a, a, b});
    eeg.totalNumSamples = static_cast<int64_t>(a.size());
    const DSAMatrix l1 = eeg.get_dsa_frame(2.5, 60, 40, 120, 0);
    const DSAMatrix left = side_dsa_frame(eeg, true, SideSource::mean, 2.5, 60, 40, 120, {});
    EXPECT_EQ(left.values, l1.values);
    EXPECT_EQ(left.row_frequencies, l1.row_frequencies);
    // R1 and R2 = 2 x R1: mean power (1 + 4) / 2 = 2.5 x, +3.98 dB in every cell.
    const DSAMatrix right = side_dsa_frame(eeg, false, SideSource::mean, 2.5, 60, 40, 120, {});
    // This tells averaging of power from averaging of decibels: the mean of 0 and 6.02 dB would be
    // 3.01, not 3.98.
    for (size_t i = 0; i < right.values.size(); ++i)
        ASSERT_NEAR(right.values[i] - l1.values[i], 10 * std::log10(2.5), 1e-9) << "cell " << i;
    // On the right side the second channel is channel 3, taken as it is with no averaging.
    EXPECT_EQ(side_dsa_frame(eeg, false, SideSource::second, 2.5, 60, 40, 120, {}).values,
              eeg.get_dsa_frame(2.5, 60, 40, 120, 3).values);
}

TEST(SideDSAFrame, ClippingIsReadAtTheFilesDigitalLimits)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 10;  // 10 s: four whole 2.5 s epochs
    fixture_file.physical_min = -100;
    fixture_file.physical_max = 100;
    // An epoch has 2.5 x 256 = 640 samples, so epoch 2 starts at 1280. Every 20th sample gives 32
    // clipped ones, all inside that epoch, while the sine stays at 30, far from the limit of 100.
    EDFSignalSpec clipped{"L1", 256, [](long long i) {
                              // Epoch 2 (samples 1280 .. 1919): every 20th sample beyond the
                              // range, which the file stores at its digital maximum.
                              if (i >= 1280 && i < 1920 && i % 20 == 0) return 150.0;
                              return 30 * std::sin(2 * std::numbers::pi * 10 * static_cast<double>(i) / 256);
                          }};
    EDFSignalSpec clean{"L2", 256, [](long long i) { return 30 * std::sin(i * 0.3); }};
    fixture_file.channels = {clipped, clean};
    write_edf(dir / "clip.edf", fixture_file);
    const EEGArray eeg((dir / "clip.edf").string());

    ASSERT_EQ(eeg.channel_clip_levels.size(), 2u);
    EXPECT_NEAR(eeg.channel_clip_levels[0].high_mV, 0.1, 1e-9);
    EXPECT_NEAR(eeg.channel_clip_levels[0].low_mV, -0.1, 1e-9);
    // The range of 200 uV is 0.2 mV, spread over the 65535 steps between -32768 and 32767, about
    // 3.05e-6 mV each.
    EXPECT_NEAR(eeg.channel_clip_levels[0].step_mV, 0.2 / 65535, 1e-12);
    const auto clip = static_cast<uint8_t>(ArtefactKind::clipping);
    // The result has one byte per epoch, for four epochs from epoch 0.
    EXPECT_EQ(side_artefacts(eeg, {0}, 2.5, 0, 4, {}, {}), (std::vector<uint8_t>{0, 0, clip, 0}));
    EXPECT_EQ(side_artefacts(eeg, {1}, 2.5, 0, 4, {}, {}), (std::vector<uint8_t>{0, 0, 0, 0}));
    // One clipped channel is enough to mark the epoch for the whole side, even though the other is
    // clean.
    EXPECT_EQ(side_artefacts(eeg, {0, 1}, 2.5, 0, 4, {}, {}), (std::vector<uint8_t>{0, 0, clip, 0}));
}
