// Artefact flags on channels with planted faults: each flagged where planted, nowhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "spectral/ArtefactDetector.h"

namespace {
constexpr double kRate = 256;
constexpr int64_t kEpoch = 640;  // 2.5 s
constexpr int kEpochs = 30;
constexpr uint8_t kFlat = static_cast<uint8_t>(ArtefactKind::flat);
constexpr uint8_t kClipping = static_cast<uint8_t>(ArtefactKind::clipping);
constexpr uint8_t kAmplitude = static_cast<uint8_t>(ArtefactKind::amplitude);
constexpr uint8_t kMuscle = static_cast<uint8_t>(ArtefactKind::muscle);
// A file whose physical range is +-100 uV: clipped samples sit at 0.1 mV, below the
// amplitude criterion, so clipping is told apart from amplitude.
const ClipLevels kClip{-0.1, 0.1, 0.2 / 65535};

// A 10 Hz rhythm of 20 uV (in mV) with a little white noise.
std::vector<double> background(unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.0005);
    std::vector<double> x(kEpochs * kEpoch);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.02 * std::sin(2 * std::numbers::pi * 10 * static_cast<double>(i) / kRate) + noise(rng);
    return x;
}

double* epoch(std::vector<double>& x, int e) { return x.data() + e * kEpoch; }

std::vector<uint8_t> flags_of(const std::vector<double>& x, const ArtefactCriteria& criteria = {})
{
    return detect_artefacts(x, kRate, kEpoch, 0, kEpochs, {}, kClip, criteria);
}

std::vector<uint8_t> expected(std::initializer_list<std::pair<int, uint8_t>> planted)
{
    std::vector<uint8_t> e(kEpochs, 0);
    for (const auto& [at, kind] : planted) e[static_cast<size_t>(at)] |= kind;
    return e;
}
}  // namespace

TEST(ArtefactDetector, FlagsEachPlantedEpochOfItsChannelAndNothingElse)
{
    std::vector<std::vector<double>> channels = {background(1), background(2), background(3), background(4)};
    // Channel 0: a flat line (0.02 uV of noise) at epoch 5 and muscle (35 Hz, 15 uV) at 20.
    std::mt19937 rng(9);
    std::normal_distribution<double> tiny(0, 0.00002);
    for (int i = 0; i < kEpoch; ++i) epoch(channels[0], 5)[i] = tiny(rng);
    for (int i = 0; i < kEpoch; ++i)
        epoch(channels[0], 20)[i] += 0.015 * std::sin(2 * std::numbers::pi * 35 * i / kRate);
    // Channel 1: 2 % of epoch 10 at the digital maximum.
    for (int i = 0; i < 13; ++i) epoch(channels[1], 10)[i * 40] = 0.1;
    // Channel 2: one sample of 250 uV at epoch 15, and one of -199 uV at 16 (within the limit).
    epoch(channels[2], 15)[300] = 0.25;
    epoch(channels[2], 16)[300] = -0.199;
    // Channel 3: deep burst suppression, 0.3 uV of white noise, is no flat line.
    std::normal_distribution<double> suppressed(0, 0.0003);
    for (int e = 24; e < 27; ++e)
        for (int i = 0; i < kEpoch; ++i) epoch(channels[3], e)[i] = suppressed(rng);

    EXPECT_EQ(flags_of(channels[0]), expected({{5, kFlat}, {20, kMuscle}}));
    EXPECT_EQ(flags_of(channels[1]), expected({{10, kClipping}}));
    EXPECT_EQ(flags_of(channels[2]), expected({{15, kAmplitude}}));
    EXPECT_EQ(flags_of(channels[3]), expected({}));
}

TEST(ArtefactDetector, EveryCriterionIsItsThreshold)
{
    std::vector<double> x = background(5);
    for (int i = 0; i < 6; ++i) epoch(x, 3)[i * 100] = 0.1;  // 6 of 640 at the limit: 0.94 %
    epoch(x, 7)[10] = 0.15;                                  // 150 uV
    ArtefactCriteria c;
    EXPECT_EQ(flags_of(x, c), expected({}));
    c.clipping_percent = 0.9;
    c.amplitude_uV = 140;  // the clipped samples of epoch 3 (100 uV) stay within
    EXPECT_EQ(flags_of(x, c), expected({{3, kClipping}, {7, kAmplitude}}));
    c = {};
    c.flat_std_uV = 100;  // every epoch's 14 uV deviation is now "flat"; no muscle then
    EXPECT_EQ(flags_of(x, c), std::vector<uint8_t>(kEpochs, kFlat));
    c = {};
    c.muscle_db = -60;  // the noise floor alone passes
    EXPECT_EQ(flags_of(x, c), std::vector<uint8_t>(kEpochs, kMuscle));
}

TEST(ArtefactDetector, UnknownLimitsNeverClipAndBadCriteriaAreRefused)
{
    std::vector<double> x(kEpoch * 2, 0.1);  // a constant at the limit: flat, not clipped without limits
    EXPECT_EQ(detect_artefacts(x, kRate, kEpoch, 0, 2, {}, ClipLevels{}, {}), std::vector<uint8_t>(2, kFlat));
    // Epochs before or after the channel have no flags.
    EXPECT_EQ(detect_artefacts(x, kRate, kEpoch, -1, 4, {}, ClipLevels{}, {}),
              (std::vector<uint8_t>{0, kFlat, kFlat, 0}));
    using Spoil = void (*)(ArtefactCriteria&);
    for (Spoil bad : {Spoil{[](ArtefactCriteria& c) { c.clipping_percent = 0; }},
                      Spoil{[](ArtefactCriteria& c) { c.amplitude_uV = std::nan(""); }},
                      Spoil{[](ArtefactCriteria& c) { c.muscle_high_hz = 20; }}}) {
        ArtefactCriteria c;
        bad(c);
        EXPECT_FALSE(artefact_criteria_refusal(c).empty());
        EXPECT_THROW(detect_artefacts(x, kRate, kEpoch, 0, 2, {}, {}, c), std::invalid_argument);
    }
}
