/*
 * Builds trend tables from synthetic recordings and checks each epoch's edge frequencies, peak,
 * band powers and burst suppression value, then the CSV text made from such a table. Expected
 * values come from known signals, from sums that must agree, or from the spectrum routines applied
 * to the same epoch. Values that cannot be computed stay empty optionals in the table and become
 * empty fields in the CSV. Several tests repeat their checks with both the periodogram and the
 * multitaper estimate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "files/TrendCSV.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/FrequencyConventions.h"
#include "spectral/SpectralEdge.h"
#include "spectral/TrendTable.h"
#include "support/TestNoise.h"

namespace {
constexpr double kRate = 256;
constexpr int kEpoch = 640;

const SpectralEstimate kMultitaper{SpectralEstimator::multitaper, 2.0, 0};

// Brown-ish noise (most power low, as EEG) with a 10 Hz rhythm, in mV.
std::vector<double> eeg_like(int64_t n, uint32_t seed)
{
    const std::vector<double> noise = gaussian_noise(static_cast<size_t>(n), 0.01, seed);
    std::vector<double> x(static_cast<size_t>(n));
    double walk = 0;
    for (int64_t i = 0; i < n; ++i) {
        // The factor 0.98 leaks the sum so that it does not drift without bound: its spread
        // settles near 0.01 / sqrt(1 - 0.98^2), about 0.05 mV.
        walk = 0.98 * walk + noise[static_cast<size_t>(i)];
        x[static_cast<size_t>(i)] = walk + 0.02 * std::sin(2 * std::numbers::pi * 10 * i / kRate);
    }
    return x;
}

// An empty band counts as zero power, so it adds nothing to a sum.
double power_of_db(const std::optional<double>& db) { return db ? std::pow(10.0, *db / 10) : 0.0; }
}  // namespace

TEST(TrendTable, OneRowPerWholeEpochWithItsStartTime)
{
    // The 300 samples left over are less than an epoch and must give no row. Row 99 starts at 99 x
    // 2.5 = 247.5 s.
    const auto x = eeg_like(100 * kEpoch + 300, 1);
    const TrendTable t = compute_trend_table(x, kRate, {});
    ASSERT_EQ(t.rows.size(), 100u);
    EXPECT_EQ(t.rows[0].time_s, 0.0);
    EXPECT_EQ(t.rows[1].time_s, 2.5);
    EXPECT_EQ(t.rows[99].time_s, 247.5);
    EXPECT_EQ(t.f_top, 40.0);
}

TEST(TrendTable, EdgeFrequenciesRiseWithThePercentageAndMatchTheDSARule)
{
    const auto x = eeg_like(200 * kEpoch, 2);
    const EpochGrid grid = EpochGrid::make(kRate, 2.5, 40);
    for (const SpectralEstimate& estimate : {SpectralEstimate{}, kMultitaper}) {
        SCOPED_TRACE(estimator_name(estimate.estimator));
        TrendOptions options;
        options.estimate = estimate;
        const TrendTable t = compute_trend_table(x, kRate, options);
        for (size_t e = 0; e < t.rows.size(); ++e) {
            const TrendRow& r = t.rows[e];
            // The values are dereferenced below, so a missing one must stop the test first.
            ASSERT_TRUE(r.sef50_hz && r.sef_hz && r.sef95_hz);
            ASSERT_LE(*r.sef50_hz, *r.sef_hz) << e;
            ASSERT_LE(*r.sef_hz, *r.sef95_hz) << e;
            // The SEF column is the animation's SEF of the same epoch, to the bit.
            const std::span<const double> epoch(x.data() + e * kEpoch, kEpoch);
            const auto expected =
                spectral_edge_frequency(grid.frequencies, calc_epoch_spectrum(epoch, estimate).magnitudes,
                                        grid.num_frequency_points, 80);
            ASSERT_TRUE(expected);
            // The edge is turned back into a whole bin number and the label is recomputed from it,
            // because the grid's frequency may differ in the last bit. Bin 25, for example, gives
            // 25 x 256 / 640 = 10 Hz.
            const int bin = static_cast<int>(std::lround(*expected / grid.df));
            ASSERT_EQ(*r.sef_hz, bin * kRate / kEpoch) << e;  // labelled as the DSA table's rows
        }
        EXPECT_LT(*t.rows[0].sef50_hz, *t.rows[0].sef95_hz);  // strictly, for this broad spectrum
    }
}

TEST(TrendTable, BandPowersSumToTheTotalAndSharesToOne)
{
    const auto x = eeg_like(100 * kEpoch, 3);
    for (const SpectralEstimate& estimate : {SpectralEstimate{}, kMultitaper}) {
        TrendOptions options;
        options.estimate = estimate;
        const TrendTable t = compute_trend_table(x, kRate, options);
        for (const TrendRow& r : t.rows) {
            double sum = 0, shares = 0;
            for (int b = 0; b < kTrendBands; ++b) {
                sum += power_of_db(r.band_db[b]);
                shares += *r.band_fraction[b];
            }
            // Powers are added, not decibels. Each bin may count in one band only: 4 Hz is exactly
            // bin 10, and counting it in both delta and theta would lift the sum above the total.
            // The tolerance covers rounding on the way through decibels.
            ASSERT_NEAR(sum / power_of_db(r.total_db), 1.0, 1e-12);
            ASSERT_NEAR(shares, 1.0, 1e-12);
        }
    }
}

TEST(TrendTable, PeakAndBandsOfAKnownSine)
{
    // 10 Hz at 50 uV over faint noise: the peak is 10 Hz and alpha holds nearly all power.
    std::vector<double> x(40 * kEpoch);
    const std::vector<double> noise = gaussian_noise(x.size(), 1e-4, 9);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.05 * std::sin(2 * std::numbers::pi * 10 * i / kRate) + noise[i];
    for (const SpectralEstimate& estimate : {SpectralEstimate{}, kMultitaper}) {
        TrendOptions options;
        options.estimate = estimate;
        const TrendTable t = compute_trend_table(x, kRate, options);
        for (const TrendRow& r : t.rows) {
            // 10 Hz is exactly bin 25, so equality holds without a tolerance. An empty optional
            // compares unequal and fails here too.
            ASSERT_EQ(r.peak_hz, 10.0);
            ASSERT_GT(*r.band_fraction[2], 0.99);  // alpha 8-12 Hz
            // The tapers spread the line evenly about bin 25, so the running sum still passes half
            // at that bin.
            ASSERT_EQ(r.sef50_hz, 10.0);
        }
    }
}

TEST(TrendTable, SilentEpochsHaveNoSpectralValues)
{
    std::vector<double> x(30 * kEpoch, 0.0);
    const TrendTable t = compute_trend_table(x, kRate, {});
    const TrendRow& r = t.rows.back();
    // These conditions test whether a value is present, so a stored 0 would fail as well.
    EXPECT_FALSE(r.sef50_hz || r.sef_hz || r.sef95_hz || r.peak_hz || r.total_db);
    for (int b = 0; b < kTrendBands; ++b) EXPECT_FALSE(r.band_db[b] || r.band_fraction[b]);
    // Silence counts as complete suppression, so this column has a value although the spectral
    // ones are empty.
    EXPECT_EQ(r.bsr_percent, 100.0);
    // The BSR has a value once 60 s (24 epochs) have passed.
    EXPECT_FALSE(t.rows[22].bsr_percent.has_value());
    // Row 22 ends at 57.5 s and row 23 at 60 s.
    EXPECT_EQ(t.rows[23].bsr_percent, 100.0);
}

TEST(TrendTable, BandsWithoutBinsAreEmptyAndEdgesAreOptions)
{
    const auto x = eeg_like(30 * kEpoch, 4);
    TrendOptions options;
    options.max_plot_frequency = 25;  // gamma (30 Hz up) holds no displayed bin
    const TrendTable t = compute_trend_table(x, kRate, options);
    EXPECT_FALSE(t.rows[0].band_db[4].has_value());
    EXPECT_FALSE(t.rows[0].band_fraction[4].has_value());
    // Beta starts at 12 Hz and keeps its bins up to the 25 Hz limit.
    EXPECT_TRUE(t.rows[0].band_db[3].has_value());

    // Resetting first restores the 40 Hz limit, so the comparison below differs in the band edges
    // alone.
    options = {};
    options.band_edges_hz = {1, 4, 8, 13, 30};
    const TrendTable moved = compute_trend_table(x, kRate, options);
    // Raising the edge from 12 to 13 Hz takes the bins at 12.4 and 12.8 Hz out of beta.
    EXPECT_NE(moved.rows[0].band_db[3], compute_trend_table(x, kRate, {}).rows[0].band_db[3]);
    // The edges must rise strictly, must not be negative and must be numbers. NaN compares false
    // with everything, so a plain test for falling edges would not notice it.
    for (const auto& bad : {std::array<double, 5>{0.5, 4, 4, 12, 30}, std::array<double, 5>{-1, 4, 8, 12, 30},
                            std::array<double, 5>{0.5, 4, 8, 12, NAN}}) {
        options.band_edges_hz = bad;
        EXPECT_THROW(compute_trend_table(x, kRate, options), std::invalid_argument);
    }
}

TEST(TrendCSV, HeaderNamesEveryColumnAndEmptyValuesAreEmptyFields)
{
    TrendTable t;
    // A limit other than 40 shows that the header takes the upper end of the total and of gamma
    // from the table.
    t.f_top = 39.6;
    TrendRow full;
    full.time_s = 2.5;
    full.sef50_hz = 8.0, full.sef_hz = 12.4, full.sef95_hz = 20.0, full.peak_hz = 10.0, full.total_db = -3.5;
    full.band_db = {-5.0, -10.0, -4.0, -20.0, -30.0};
    full.band_fraction = {0.25, 0.1, 0.5, 0.1, 0.05};
    full.bsr_percent = 0.0;
    // The default row has only its time, 0.0, followed by 16 empty fields for the other columns.
    // The second row's BSR of 0.0 is a real value and must be printed, not left empty.
    t.rows = {TrendRow{}, full};
    EXPECT_EQ(
        trend_csv_text(t),
        "Time (s),SEF50 (Hz),SEF80 (Hz),SEF95 (Hz),Peak (Hz),Total 0.5-39.6 Hz (dB),"
        "Delta 0.5-4 Hz (dB),Theta 4-8 Hz (dB),Alpha 8-12 Hz (dB),Beta 12-30 Hz (dB),Gamma 30-39.6 Hz (dB),"
        "Delta (fraction),Theta (fraction),Alpha (fraction),Beta (fraction),Gamma (fraction),BSR (%)\n"
        "0.0,,,,,,,,,,,,,,,,\n"
        "2.5,8.0,12.4,20.0,10.0,-3.5,-5.0,-10.0,-4.0,-20.0,-30.0,0.25,0.1,0.5,0.1,0.05,0.0");
}
