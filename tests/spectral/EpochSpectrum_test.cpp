#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "spectral/EpochSpectrum.h"
#include "spectral/FFTWPlan.h"
#include "support/TestNoise.h"

namespace {

std::vector<double> test_epoch(int n, uint32_t seed)
{
    std::vector<double> y(static_cast<size_t>(n));
    LcgNoise random(seed);
    for (auto& v : y) v = random.unit() - 0.3;  // mean kept: bin 0 is not zero
    return y;
}

// |X_k| of the unnormalised DFT, straight from its definition, in centred order.
std::vector<double> direct_magnitudes(const std::vector<double>& y)
{
    const int n = static_cast<int>(y.size());
    std::vector<double> out;
    for (int k = -(n / 2); k <= (n - 1) / 2; ++k) {
        std::complex<double> x = 0;
        for (int j = 0; j < n; ++j)
            x += y[static_cast<size_t>(j)] * std::polar(1.0, -2.0 * std::numbers::pi * j * k / n);
        out.push_back(std::abs(x));
    }
    return out;
}

}  // namespace

TEST(EpochSpectrum, MatchesTheDirectTransformInCentredOrder)
{
    for (const int n : {1, 2, 7, 8, 640, 445}) {
        SCOPED_TRACE(n);
        const auto y = test_epoch(n, static_cast<uint32_t>(n));
        const auto expected = direct_magnitudes(y);
        const EpochSpectrum s = calc_epoch_spectrum(y);
        ASSERT_EQ(s.magnitudes.size(), y.size());
        ASSERT_EQ(s.db.size(), y.size());
        for (size_t i = 0; i < y.size(); ++i) {
            EXPECT_NEAR(s.magnitudes[i], expected[i], 1e-9 * (1 + expected[i])) << i;
            EXPECT_NEAR(s.db[i], 20 * std::log10(expected[i]), 1e-8) << i;
        }
    }
}

TEST(EpochSpectrum, ScaleIsUnnormalisedAndUnwindowed)
{
    // A 1 mV cosine on bin 2 of 8 samples: magnitude n/2 at bins -2 and +2, nothing else.
    std::vector<double> y(8);
    for (int j = 0; j < 8; ++j) y[static_cast<size_t>(j)] = std::cos(2 * std::numbers::pi * 2 * j / 8);
    const EpochSpectrum s = calc_epoch_spectrum(y);
    // Centred order: index i is bin i - 4.
    EXPECT_NEAR(s.magnitudes[2], 4.0, 1e-12);  // bin -2
    EXPECT_NEAR(s.magnitudes[6], 4.0, 1e-12);  // bin +2
    EXPECT_NEAR(s.db[6], 20 * std::log10(4.0), 1e-12);
    EXPECT_NEAR(s.magnitudes[4], 0.0, 1e-12);  // bin 0

    // The Nyquist bin of an even epoch stands once, at the most negative index.
    std::vector<double> alternating(8);
    for (int j = 0; j < 8; ++j) alternating[static_cast<size_t>(j)] = j % 2 ? -1.0 : 1.0;
    const EpochSpectrum nyq = calc_epoch_spectrum(alternating);
    EXPECT_NEAR(nyq.magnitudes[0], 8.0, 1e-12);
    for (size_t i = 1; i < 8; ++i) EXPECT_NEAR(nyq.magnitudes[i], 0.0, 1e-12) << i;
}

TEST(EpochSpectrum, ExactZerosReadMinus2000DbAndStayZeroInTheMagnitudes)
{
    const EpochSpectrum s = calc_epoch_spectrum(std::vector<double>(640, 0.0));
    for (size_t i = 0; i < 640; ++i) {
        ASSERT_EQ(s.magnitudes[i], 0.0) << i;
        ASSERT_DOUBLE_EQ(s.db[i], -2000.0) << i;
    }
    // A tiny but non-zero value is taken as it is, not replaced.
    std::vector<double> tiny(8, 0.0);
    tiny[0] = 1e-120;
    const EpochSpectrum t = calc_epoch_spectrum(tiny);
    EXPECT_NEAR(t.db[4], -2400.0, 1e-9);
}

TEST(EpochSpectrum, BufferOverloadResizesAndAgreesWithTheReturningOne)
{
    EpochSpectrum buffers;
    for (const int n : {640, 7, 160}) {
        const auto y = test_epoch(n, 99);
        calc_epoch_spectrum(y, buffers);
        const EpochSpectrum fresh = calc_epoch_spectrum(y);
        EXPECT_EQ(buffers.magnitudes, fresh.magnitudes);
        EXPECT_EQ(buffers.db, fresh.db);
    }
}

TEST(EpochSpectrum, DisplayedBinsAreTheSameValuesAsTheFullSpectrum)
{
    // The DSA matrix and the animation must show identical dB for the same epoch.
    for (const int n : {640, 445, 8}) {
        SCOPED_TRACE(n);
        const auto y = test_epoch(n, 5);
        const EpochSpectrum s = calc_epoch_spectrum(y);
        const int count = n / 2 + 1;
        std::vector<double> strided(static_cast<size_t>(count) * 3, 7.0);
        calc_epoch_db_bins(y, count, strided.data(), 3);
        for (int k = 0; k < count; ++k) {
            const size_t centred = static_cast<size_t>((k + n / 2) % n);
            ASSERT_EQ(strided[static_cast<size_t>(k) * 3], s.db[centred]) << k;
            ASSERT_EQ(strided[static_cast<size_t>(k) * 3 + 1], 7.0);  // between the strides untouched
        }
        EXPECT_THROW(calc_epoch_db_bins(y, count + 1, strided.data(), 1), std::invalid_argument);
    }
}

TEST(FFTWPlan, PlansAndTransformsFromManyThreadsAtOnce)
{
    // Each thread plans sizes the others plan too; results must match one thread's.
    std::vector<std::vector<double>> expected;
    for (int n = 90; n < 130; ++n) expected.push_back(direct_magnitudes(test_epoch(n, 1)));

    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            EpochSpectrum s;
            for (int round = 0; round < 5; ++round)
                for (int n = 90; n < 130; ++n) {
                    calc_epoch_spectrum(test_epoch(n, 1), s);
                    const auto& want = expected[static_cast<size_t>(n - 90)];
                    for (size_t i = 0; i < want.size(); ++i)
                        if (std::abs(s.magnitudes[i] - want[i]) > 1e-9 * (1 + want[i])) ++failures[t];
                }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

    EXPECT_THROW(FFTWPlan::real_forward(0), std::invalid_argument);
    EXPECT_THROW(FFTWPlan::real_forward(8).transform(std::vector<double>(7)), std::invalid_argument);
}

// Values whose squares overflow (above about 1e154) or vanish (below about 1e-154)
// still give their magnitude and a finite dB: no inf, no -2000 dB for a non-zero signal.
TEST(EpochSpectrum, MagnitudesBeyondTheSquaresRangeStayFinite)
{
    for (const double scale : {1e200, 1e-200}) {
        SCOPED_TRACE(scale);
        std::vector<double> y = test_epoch(64, 7);
        for (auto& v : y) v *= scale;
        const EpochSpectrum s = calc_epoch_spectrum(y);
        const std::vector<double> direct = direct_magnitudes(test_epoch(64, 7));
        for (size_t i = 0; i < y.size(); ++i) {
            ASSERT_TRUE(std::isfinite(s.magnitudes[i])) << i;
            ASSERT_TRUE(std::isfinite(s.db[i])) << i;
            EXPECT_NEAR(s.magnitudes[i] / scale, direct[i], 1e-9 * (1 + direct[i])) << i;
        }
    }
}
