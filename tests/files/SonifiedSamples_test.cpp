// Sample math of the sonified track: rate, first sample, signed maximum, scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "files/SonifiedSamples.h"

namespace {

TEST(SonifiedSamples, AudioRateIsTruncatedProduct)
{
    EXPECT_EQ(sonified::audio_rate(256, 2.5, 30), 19200);
    EXPECT_EQ(sonified::audio_rate(500, 2.5, 30), 37500);
    EXPECT_EQ(sonified::audio_rate(250.7, 2.5, 30), 18802);    // 18802.5
    EXPECT_EQ(sonified::audio_rate(255.999, 2.5, 30), 19199);  // 19199.925, not rounded up
}

struct StartCase {
    double start_min;
    int64_t expected;
};

class StartSample : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartSample, IsTheFirstSampleOfTheEpochHoldingTheStart)
{
    EXPECT_EQ(sonified::start_sample(GetParam().start_min, 256, 640), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Times, StartSample,
    ::testing::Values(StartCase{0, 0}, StartCase{61.0 / 60.0, 60 * 256},  // 61 s lies in the epoch from 60 s
                      StartCase{1.0, 60 * 256},                           // exactly on an epoch boundary
                      StartCase{2.4 / 60.0, 0},                           // inside the first epoch
                      StartCase{20.0, 20 * 60 * 256},
                      StartCase{-1.0, 0}));  // before the recording: from its start

TEST(SonifiedSamples, MaximumIsSignedNotMagnitude)
{
    const std::vector<double> v{-5.0, 1.0, 2.0, -3.0};
    EXPECT_EQ(sonified::signed_maximum(v), 2.0);
    EXPECT_FALSE(sonified::signed_maximum(std::vector<double>{}).has_value());
}

TEST(SonifiedSamples, ScalesTruncatesAndSaturates)
{
    // Largest 2 mV, lowest -3 mV.
    const std::vector<double> v{2.0, -3.0, -1.0, 1.0, 0.0, 0.00003, -0.00003, 1.99999};
    const auto track = sonified::scale_track(v);
    EXPECT_FALSE(track.silent);
    EXPECT_EQ(track.samples, (std::vector<int16_t>{32767, -32768, -16384, 16384, 0, 0, 0, 32767}));
    // 1.99999 / 2 x 32768 = 32767.8: above the top, so saturated rather than wrapped.
    EXPECT_EQ(sonified::scale_sample(0.9999, 1.0), 32764);  // 32764.7 truncated toward zero
    EXPECT_EQ(sonified::scale_sample(-0.9999, 1.0), -32764);
}

TEST(SonifiedSamples, NoPositiveMaximumGivesSilenceOfTheSameLength)
{
    for (const std::vector<double>& v : {std::vector<double>{0, 0, 0}, std::vector<double>{-1, -2, -0.5}}) {
        const auto track = sonified::scale_track(v);
        EXPECT_TRUE(track.silent);
        EXPECT_EQ(track.samples, (std::vector<int16_t>{0, 0, 0}));
    }
    EXPECT_TRUE(sonified::scale_track(std::vector<double>{}).samples.empty());
}

TEST(SonifiedSamples, ATrackReadInBlocksIsTheTrackOfTheWholeStretch)
{
    // Three blocks and a tail; the largest value, once in the last block, once in the
    // first; and a stretch of no positive sample across blocks.
    const int64_t n = 3 * sonified::kTrackBlockSamples + 123;
    std::vector<double> v(static_cast<size_t>(n));
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.01 * static_cast<double>(i)) * 0.5;
    std::vector<double> early = v;
    v[static_cast<size_t>(n - 5)] = 3.0;
    early[10] = 3.0;
    const std::vector<double> negative(static_cast<size_t>(n), -1.0);
    for (const std::vector<double>* channel :
         std::initializer_list<const std::vector<double>*>{&v, &early, &negative})
        for (const int64_t first : {int64_t{0}, int64_t{777}}) {
            int reads = 0;
            const auto track = sonified::scale_track_in_blocks(
                first, n - first,
                [&](int64_t at, std::span<double> out) {
                    ASSERT_LE(out.size(), static_cast<size_t>(sonified::kTrackBlockSamples));
                    std::copy_n(channel->begin() + at, out.size(), out.begin());
                },
                [&] { ++reads; });
            // What the whole stretch gives at once: its own maximum, each sample scaled by it.
            const double maximum = *std::max_element(channel->begin() + first, channel->end());
            std::vector<int16_t> whole(static_cast<size_t>(n - first), 0);
            if (maximum > 0)
                for (size_t i = 0; i < whole.size(); ++i)
                    whole[i] = sonified::scale_sample((*channel)[static_cast<size_t>(first) + i], maximum);
            EXPECT_EQ(track.samples, whole) << first;
            EXPECT_EQ(track.silent, channel == &negative) << first;
            const int64_t blocks =
                (n - first + sonified::kTrackBlockSamples - 1) / sonified::kTrackBlockSamples;
            EXPECT_EQ(reads, channel == &negative ? blocks : 2 * blocks) << "each block read once a pass";
        }
}

}  // namespace
