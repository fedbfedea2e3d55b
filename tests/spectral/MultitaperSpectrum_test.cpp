/*
 * Synthetic epochs with known answers check the multitaper estimate against the plain periodogram.
 * White noise fixes the expected power and the spread between epochs, sines fix where the peaks
 * must lie, and silence fixes the floor. Some tests call the epoch routines directly, while others
 * wrap the samples in a one-channel EEGArray and read the estimate through get_dsa_frame. The
 * noise comes from fixed seeds, and both estimators are given the same samples, so a difference
 * between them comes from the estimate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "recording/EEGArray.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/SpectralEstimate.h"
#include "support/TestNoise.h"

namespace {

constexpr double kRate = 256;
constexpr int kEpoch = 640;  // 2.5 s
// Bins lie 256 / 640 = 0.4 Hz apart, so bin 100 is 40 Hz and bin 0 makes it 101.
constexpr int kBins = 101;   // 0 to 40 Hz

// A count of 0 leaves the number of tapers to taper_count(), which gives 3 for the default nw of
// 2.
SpectralEstimate multitaper(double nw = 2.0, int tapers = 0)
{
    return {SpectralEstimator::multitaper, nw, tapers};
}

EEGArray one_channel(std::vector<double> x)
{
    EEGArray eeg;
    eeg.sampleRate = kRate;
    // The length must be read before x is moved into the channel list below.
    eeg.totalNumSamples = static_cast<int64_t>(x.size());
    eeg.set_channels({std::move(x)});
    return eeg;
}

// Variance over the columns of each row, averaged over the rows other than 0 Hz.
double mean_variance_over_epochs(const DSAMatrix& m)
{
    double total = 0;
    // Row rows - 1 is 0 Hz, so the loop stops before it. Each row is measured about its own mean,
    // so level differences between frequencies add nothing.
    for (int r = 0; r < m.rows - 1; ++r) {
        double mean = 0, sq = 0;
        for (int c = 0; c < m.cols; ++c) mean += m.at(r, c);
        mean /= m.cols;
        for (int c = 0; c < m.cols; ++c) sq += (m.at(r, c) - mean) * (m.at(r, c) - mean);
        // This is the sample variance, which needs at least two columns.
        total += sq / (m.cols - 1);
    }
    return total / (m.rows - 1);
}

}  // namespace

TEST(MultitaperSpectrum, ReadsTheSameExpectedPowerAsThePeriodogram)
{
    // White noise of variance s^2 has E|X_k|^2 = n s^2 in every bin; so must the tapers.
    const double sigma = 0.02;
    const auto x = gaussian_noise(400 * kEpoch, sigma, 7);
    double periodogram = 0, tapered = 0;
    std::vector<double> p(kBins), q(kBins);
    for (int e = 0; e < 400; ++e) {
        const std::span<const double> epoch(x.data() + e * kEpoch, kEpoch);
        calc_epoch_power_bins(epoch, kBins, p.data());
        calc_epoch_power_bins(epoch, kBins, q.data(), multitaper());
        for (int k = 1; k < kBins; ++k) periodogram += p[k], tapered += q[k];
    }
    // Bin 0 is left out of both sums, hence kBins - 1: 400 x 100 x 640 x 0.0004 = 10240. The 40000
    // periodogram values give a relative spread of about 0.5 %, well inside the 2 % allowed.
    const double expected = 400.0 * (kBins - 1) * kEpoch * sigma * sigma;
    EXPECT_NEAR(periodogram / expected, 1.0, 0.02);
    EXPECT_NEAR(tapered / expected, 1.0, 0.02);
}

TEST(MultitaperSpectrum, AllRoutinesAgreeToTheBit)
{
    const auto x = gaussian_noise(kEpoch, 0.01, 3);
    for (const SpectralEstimate& estimate : {SpectralEstimate{}, multitaper(), multitaper(3.0, 5)}) {
        SCOPED_TRACE(estimator_name(estimate.estimator) + " K " + std::to_string(estimate.taper_count()));
        const EpochSpectrum s = calc_epoch_spectrum(x, estimate);
        std::vector<double> db(kBins), power(kBins);
        calc_epoch_db_bins(x, kBins, db.data(), 1, estimate);
        calc_epoch_power_bins(x, kBins, power.data(), estimate);
        for (int k = 0; k < kBins; ++k) {
            // The full spectrum is centred: 0 Hz sits at index 320, bin k at 320 + k and its
            // negative twin at 320 - k. The short routines count from 0 Hz instead.
            ASSERT_EQ(db[k], s.db[kEpoch / 2 + k]) << k;
            ASSERT_EQ(std::sqrt(power[k]), s.magnitudes[kEpoch / 2 + k]) << k;
            // The negative twin of a positive bin reads the same.
            if (k > 0) {
                ASSERT_EQ(s.db[kEpoch / 2 - k], s.db[kEpoch / 2 + k]) << k;
            }
        }
    }
}

TEST(MultitaperSpectrum, SilentEpochReadsMinus2000dB)
{
    const std::vector<double> zeros(kEpoch, 0.0);
    const EpochSpectrum s = calc_epoch_spectrum(zeros, multitaper());
    for (size_t i = 0; i < s.db.size(); ++i) {
        // The logarithm of zero power would be minus infinity; silence must read this finite value
        // exactly.
        ASSERT_EQ(s.db[i], -2000.0) << i;
        ASSERT_EQ(s.magnitudes[i], 0.0) << i;
    }
}

// The bins of the highest dB of each run of bins more than 30 dB above the column's median.
std::vector<int> peak_bins(const DSAMatrix& m, int c)
{
    std::vector<double> col;
    for (int r = 0; r < m.rows; ++r) col.push_back(m.at(r, c));
    std::vector<double> sorted = col;
    // nth_element reorders its input, so it works on a copy; col must keep its row order for the
    // search below. The tones fill few of the bins, so the median stays at the noise level.
    std::nth_element(sorted.begin(), sorted.begin() + m.rows / 2, sorted.end());
    const double floor = sorted[static_cast<size_t>(m.rows / 2)] + 30;
    std::vector<int> peaks;
    for (int k = 0; k < m.rows;) {  // bin k is row rows - 1 - k
        if (col[static_cast<size_t>(m.rows - 1 - k)] <= floor) {
            ++k;
            continue;
        }
        int best = k;
        // This loop consumes the whole run, so one broad peak yields one entry. The strict
        // comparison keeps the lowest bin when two are equal.
        for (; k < m.rows && col[static_cast<size_t>(m.rows - 1 - k)] > floor; ++k)
            if (col[static_cast<size_t>(m.rows - 1 - k)] > col[static_cast<size_t>(m.rows - 1 - best)])
                best = k;
        peaks.push_back(best);
    }
    return peaks;
}

TEST(MultitaperSpectrum, DSAPeaksAtTheSameBinsAsThePeriodogram)
{
    // Sines at 6, 10.4 and 22 Hz (bins 15, 26, 55) of different amplitudes in faint
    // noise. The tapers spread a line over about +-NW bins with a top only 0.1 dB above
    // its shoulders, so the noise is kept faint enough not to tip it.
    auto x = gaussian_noise(600 * kEpoch, 0.0005, 11);
    // Each tone completes whole cycles in 2.5 s (6 x 2.5 = 15, then 26 and 55), so its frequency
    // falls exactly on a bin.
    const std::pair<double, double> tones[] = {{6.0, 0.05}, {10.4, 0.03}, {22.0, 0.02}};
    for (size_t j = 0; j < x.size(); ++j)
        for (const auto& [hz, amplitude] : tones)
            x[j] += amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(j) / kRate);
    const EEGArray eeg = one_channel(std::move(x));
    // 600 epochs of 2.5 s make the 1500 s passed here.
    const DSAMatrix plain = eeg.get_dsa_frame(2.5, 1200, 40, 1500);
    const DSAMatrix tapered = eeg.get_dsa_frame(2.5, 1200, 40, 1500, 0, multitaper());
    ASSERT_EQ(plain.rows, tapered.rows);
    ASSERT_EQ(plain.cols, tapered.cols);
    for (int c = 0; c < plain.cols; c += 7) {
        SCOPED_TRACE(c);
        ASSERT_EQ(peak_bins(plain, c), (std::vector<int>{15, 26, 55}));
        ASSERT_EQ(peak_bins(tapered, c), (std::vector<int>{15, 26, 55}));
    }
}

TEST(MultitaperSpectrum, VarianceOverEpochsOfNoiseIsAtLeastTwoAndAHalfTimesLower)
{
    const EEGArray eeg = one_channel(gaussian_noise(480 * kEpoch, 0.01, 5));
    const DSAMatrix plain = eeg.get_dsa_frame(2.5, 1200, 40, 1200);
    const DSAMatrix tapered = eeg.get_dsa_frame(2.5, 1200, 40, 1200, 0, multitaper());
    const double ratio = mean_variance_over_epochs(plain) / mean_variance_over_epochs(tapered);
    // Periodogram dB of noise varies by about 31 dB^2, the mean of 3 independent tapers by about 7.5.
    EXPECT_GE(ratio, 2.5);
    // The expected ratio is about 31 / 7.5 = 4.1. The upper bound catches too much smoothing: five
    // independent tapers would give about 7.4.
    EXPECT_LT(ratio, 6.0);
}

TEST(MultitaperSpectrum, EstimatesTheEpochCannotTakeAreRefused)
{
    const EEGArray eeg = one_channel(gaussian_noise(100 * kEpoch, 0.01, 1));
    // The limits follow from the 640-sample epoch: nw must stay below 320, half its length, and
    // 641 tapers are more than it has samples. The frame reports these as runtime_error, whereas
    // the epoch routine below throws invalid_argument, which is not derived from it.
    EXPECT_THROW(eeg.get_dsa_frame(2.5, 60, 40, 100, 0, multitaper(320.0)), std::runtime_error);
    EXPECT_THROW(eeg.get_dsa_frame(2.5, 60, 40, 100, 0, multitaper(2.0, 641)), std::runtime_error);
    EXPECT_THROW(eeg.get_dsa_frame(2.5, 60, 40, 100, 0, multitaper(-1.0)), std::runtime_error);
    const std::vector<double> epoch(kEpoch, 1.0);
    EXPECT_THROW(calc_epoch_spectrum(epoch, multitaper(0.0)), std::invalid_argument);
}

TEST(SpectralEstimate, TaperCountAndNames)
{
    // Without an explicit count the result is 2 x nw - 1, so 2.5 gives 4. For 0.5 that would be 0,
    // and the count is held at 1.
    EXPECT_EQ(multitaper(2.0).taper_count(), 3);
    EXPECT_EQ(multitaper(4.0).taper_count(), 7);
    EXPECT_EQ(multitaper(2.5).taper_count(), 4);
    EXPECT_EQ(multitaper(0.5).taper_count(), 1);
    EXPECT_EQ(multitaper(2.0, 5).taper_count(), 5);
    // Letter case in the name does not matter here.
    EXPECT_EQ(estimator_from_name("MultiTaper"), SpectralEstimator::multitaper);
    EXPECT_EQ(estimator_from_name("periodogram"), SpectralEstimator::periodogram);
    EXPECT_THROW(estimator_from_name("welch"), std::invalid_argument);
}
