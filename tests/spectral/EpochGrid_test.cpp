/*
 * Checks how a sample rate, an epoch length in seconds and a maximum frequency become a frequency
 * grid. EpochGrid::make cuts rate times length to whole samples, derives the bin spacing df from
 * that count, and counts the bins from 0 Hz up to the maximum. The full frequency list is centred
 * on zero and covers every bin, whatever the maximum. Inputs that leave no whole sample throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "spectral/EpochGrid.h"

namespace {

struct GridCase {
    double sampleRate;
    double T_fast;
    int64_t num_samples;
    double df;
    int num_frequency_points;
    double f_top;
};

}  // namespace

TEST(EpochGrid, WorkedGridsAtFortyHertz)
{
    // NaN marks the row whose spacing is checked with a tolerance. There 178.2 x 2.5 = 445.5 is
    // cut to 445 samples, so df is 178.2 / 445, about 0.40045; bin 100 would pass 40 Hz and bin 99
    // is the top.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GridCase cases[] = {
        {256, 2.5, 640, 0.4, 101, 40.0},
        {250, 2.5, 625, 0.4, 101, 40.0},
        {178.2, 2.5, 445, nan, 100, 39.64},
        {64, 2.5, 160, 0.4, 80, 31.6},  // the positive bins end below 40 Hz
        {256, 3.0, 768, 1.0 / 3.0, 121, 40.0},
        // 1 / (203 * (1 / 81.2)) is one ulp above 0.4, which puts bin 100 just past
        // 40 Hz; 81.2 / 203 would be exactly 0.4 and count 101 bins.
        {81.2, 2.5, 203, std::nextafter(0.4, 1.0), 100, 39.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, T_fast " << c.T_fast);
        const EpochGrid g = EpochGrid::make(c.sampleRate, c.T_fast, 40);
        EXPECT_EQ(g.num_samples, c.num_samples);
        if (std::isnan(c.df)) {
            EXPECT_NEAR(g.df, 0.40045, 1e-5);
        } else {
            // Equality is exact because a single ulp in df decides whether the bin at the limit is
            // counted.
            EXPECT_EQ(g.df, c.df);
        }
        EXPECT_EQ(g.num_frequency_points, c.num_frequency_points);
        EXPECT_NEAR(g.f_top(), c.f_top, 0.005);
        EXPECT_LE(g.f_top(), 40.0);
    }
}

TEST(EpochGrid, FrequenciesAreCentredBinsOfDf)
{
    for (const double rate : {256.0, 178.2, 64.0}) {
        SCOPED_TRACE(rate);
        const EpochGrid g = EpochGrid::make(rate, 2.5, 40);
        const int64_t n = g.num_samples;
        ASSERT_EQ(static_cast<int64_t>(g.frequencies.size()), n);
        for (int64_t i = 0; i < n; ++i)
            ASSERT_EQ(g.frequencies[static_cast<size_t>(i)], static_cast<double>(i - n / 2) * g.df) << i;
        EXPECT_EQ(g.frequencies[static_cast<size_t>(g.zero_index())], 0.0);
        // For 160 samples the list runs from bin -80 to 79, for 445 from -222 to 222; (n - 1) / 2
        // gives the last bin in both cases.
        EXPECT_EQ(g.frequencies.back(), g.frequency_of(static_cast<int>((n - 1) / 2)));
    }
    // Even n holds the Nyquist bin once, as the most negative frequency.
    const EpochGrid even = EpochGrid::make(64, 2.5, 40);
    EXPECT_DOUBLE_EQ(even.frequencies.front(), -32.0);
    EXPECT_DOUBLE_EQ(even.frequencies.back(), 31.6);
}

TEST(EpochGrid, MaximumFrequencyBoundIsInclusive)
{
    EXPECT_EQ(EpochGrid::make(256, 2.5, 0).num_frequency_points, 1);    // 0 Hz only
    EXPECT_EQ(EpochGrid::make(256, 2.5, 0.4).num_frequency_points, 2);  // exactly on bin 1
    EXPECT_EQ(EpochGrid::make(256, 2.5, 0.39).num_frequency_points, 1);
    EXPECT_EQ(EpochGrid::make(256, 2.5, 1000).num_frequency_points, 320);  // all non-negative bins
    // An odd count has no Nyquist bin: 625 samples leave bins 0 to 312, which is 313, while 640
    // leave 0 to 319.
    EXPECT_EQ(EpochGrid::make(250, 2.5, 1000).num_frequency_points, 313);
}

TEST(EpochGrid, RejectsEpochsWithoutASample)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.3 x 2.5 and 256 x 0.001 both stay below one sample. Two negatives multiply to a plausible
    // 640, so the sign of the product alone cannot reject them.
    const struct {
        double rate, T_fast;
    } bad[] = {{0.3, 2.5},   {256, 0.001}, {256, 0},   {256, -2.5},
               {-256, -2.5}, {256, nan},   {nan, 2.5}, {-1, 2.5}};
    for (const auto& b : bad)
        EXPECT_THROW(EpochGrid::make(b.rate, b.T_fast, 40), std::invalid_argument)
            << b.rate << " " << b.T_fast;
    EXPECT_EQ(EpochGrid::make(0.4, 2.5, 40).num_samples, 1);  // exactly one sample is a grid
}
