#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "spectral/BurstSuppression.h"
#include "support/TestNoise.h"

namespace {
constexpr double kRate = 256;
constexpr int64_t kMinute = 60 * 256;

// Bursts that never come near 0 uV (50 to 100 uV), so only the flat parts are quiet.
double burst_mV(int64_t i) { return 0.075 + 0.025 * std::sin(2 * std::numbers::pi * 10 * i / kRate); }
}  // namespace

TEST(BurstSuppression, OngoingEEGIsNeverSuppressed)
{
    // 20 uV noise crosses +-5 uV often but never stays inside for 0.5 s.
    const std::vector<double> x = gaussian_noise(5 * kMinute, 0.02, 4);
    const BurstSuppression bs(x, kRate, {});
    for (int64_t end = kMinute; end <= 5 * kMinute; end += 640) ASSERT_EQ(bs.ratio_percent(end), 0.0) << end;
}

TEST(BurstSuppression, FlatLineIsFullySuppressed)
{
    std::vector<double> x(3 * kMinute, 0.001);  // 1 uV
    const BurstSuppression bs(x, kRate, {});
    EXPECT_EQ(bs.ratio_percent(kMinute), 100.0);
    EXPECT_EQ(bs.ratio_percent(3 * kMinute), 100.0);
    EXPECT_EQ(bs.stretch_count(), 1);
}

TEST(BurstSuppression, HandMadePatternGivesItsShare)
{
    // 2 s bursts then 3 s flat, repeated: any 60 s window holds 12 periods, 36 s flat.
    std::vector<double> x(4 * kMinute);
    for (int64_t i = 0; i < static_cast<int64_t>(x.size()); ++i) x[i] = (i % 1280) < 512 ? burst_mV(i) : 0.0;
    const BurstSuppression bs(x, kRate, {});
    for (int64_t end = kMinute; end <= 4 * kMinute; end += 320)
        ASSERT_DOUBLE_EQ(*bs.ratio_percent(end), 60.0) << end;
}

TEST(BurstSuppression, StretchesShorterThanTheMinimumDoNotCount)
{
    // Per second: flat for `quiet` samples, bursting for the rest. 0.5 s is 128 samples.
    struct Case {
        int64_t quiet;
        double expected;
    };
    for (const Case c : {Case{127, 0.0}, Case{128, 50.0}, Case{192, 75.0}}) {
        SCOPED_TRACE(c.quiet);
        std::vector<double> x(2 * kMinute);
        for (int64_t i = 0; i < static_cast<int64_t>(x.size()); ++i)
            x[i] = (i % 256) < c.quiet ? 0.004 : burst_mV(i);
        const BurstSuppression bs(x, kRate, {});
        EXPECT_DOUBLE_EQ(*bs.ratio_percent(kMinute), c.expected);
        EXPECT_DOUBLE_EQ(*bs.ratio_percent(2 * kMinute), c.expected);
    }
}

TEST(BurstSuppression, ThresholdAndWindowAreOptions)
{
    std::vector<double> x(2 * kMinute, 0.008);  // 8 uV: quiet only under a 10 uV threshold
    EXPECT_EQ(BurstSuppression(x, kRate, {}).ratio_percent(kMinute), 0.0);
    EXPECT_EQ(BurstSuppression(x, kRate, {10.0, 0.5, 60.0}).ratio_percent(kMinute), 100.0);
    // A 30 s window has a value from 30 s on; a 60 s window only from 60 s.
    EXPECT_TRUE(BurstSuppression(x, kRate, {10.0, 0.5, 30.0}).ratio_percent(kMinute / 2).has_value());
    EXPECT_FALSE(BurstSuppression(x, kRate, {}).ratio_percent(kMinute - 1).has_value());
    EXPECT_FALSE(BurstSuppression(x, kRate, {}).ratio_percent(2 * kMinute + 1).has_value());
    EXPECT_THROW(BurstSuppression(x, kRate, {5.0, 0.0, 60.0}), std::invalid_argument);
    EXPECT_THROW(BurstSuppression(x, kRate, {-1.0, 0.5, 60.0}), std::invalid_argument);
    EXPECT_THROW(BurstSuppression(x, 0.0, {}), std::invalid_argument);
}
