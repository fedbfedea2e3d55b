/*
 * Checks the frequency at which the running sum of magnitudes, taken from 0 Hz upwards, first
 * exceeds a given percentage of the displayed total. Small hand-made centred spectra pin the exact
 * bin and the cases with no answer, then real epoch spectra on an EpochGrid confirm the same rule.
 * Inputs whose sizes do not fit together must throw.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/SpectralEdge.h"

namespace {

// A centred spectrum of n = 11 bins (df 0.4 Hz) whose displayed bins, natural order,
// are `displayed`; the negative bins hold large values that must not count.
struct Centred {
    std::vector<double> f, magnitudes;
};

Centred centred_spectrum(const std::vector<double>& displayed)
{
    const int n = 11;
    Centred c;
    for (int i = 0; i < n; ++i) {
        // With n = 11, index 5 is 0 Hz and k runs from -5 to 5. Positive bins past the displayed
        // ones also get 1000, so reading too far changes the result.
        const int k = i - n / 2;
        c.f.push_back(k * 0.4);
        c.magnitudes.push_back(
            k >= 0 && k < static_cast<int>(displayed.size()) ? displayed[static_cast<size_t>(k)] : 1000.0);
    }
    return c;
}

}  // namespace

TEST(SpectralEdge, FirstBinWhoseRunningSumPassesEightyPercent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        const char* what;
        std::vector<double> displayed;
        // Empty when the spectrum has no edge. The comparison is strict, as five ones show: 80 %
        // of 5 is 4, reached at bin 3 but passed only at bin 4.
        std::optional<int> bin;
    } cases[] = {
        {"4 3 2 1: sums 4 7 9 against 8", {4, 3, 2, 1}, 2},
        {"five ones: 4 at bin 3 is not above 4", {1, 1, 1, 1, 1}, 4},
        {"all in bin 0", {5, 0, 0, 0}, 0},
        {"all in the top bin", {0, 0, 0, 2}, 3},
        {"magnitudes, not powers: 3 1 1 1 (powers would give bin 1)", {3, 1, 1, 1}, 2},
        {"silent", {0, 0, 0, 0, 0}, std::nullopt},
        {"not a number", {1, nan, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Centred s = centred_spectrum(c.displayed);
        const auto sef = spectral_edge_frequency(s.f, s.magnitudes, static_cast<int>(c.displayed.size()), 80);
        // A mismatch must end the test here, because *sef is read below.
        ASSERT_EQ(sef.has_value(), c.bin.has_value());
        if (c.bin) {
            EXPECT_DOUBLE_EQ(*sef, *c.bin * 0.4);
        }
    }
}

TEST(SpectralEdge, ConstantEpochIsZeroHertzAndSilentEpochHasNone)
{
    const EpochGrid grid = EpochGrid::make(256, 2.5, 40);
    const EpochSpectrum constant = calc_epoch_spectrum(std::vector<double>(640, 0.7));
    const auto sef =
        spectral_edge_frequency(grid.frequencies, constant.magnitudes, grid.num_frequency_points, 80);
    ASSERT_TRUE(sef.has_value());
    // A constant has its power at 0 Hz, so bin 0 alone already passes 80 %.
    EXPECT_EQ(*sef, 0.0);

    const EpochSpectrum silent = calc_epoch_spectrum(std::vector<double>(640, 0.0));
    EXPECT_FALSE(spectral_edge_frequency(grid.frequencies, silent.magnitudes, grid.num_frequency_points, 80));
}

TEST(SpectralEdge, RejectsMismatchedInputs)
{
    const Centred s = centred_spectrum({1, 2, 3});
    std::vector<double> short_f(s.f.begin(), s.f.end() - 1);
    // Ten frequencies against eleven magnitudes are refused; below, so are 12 displayed bins from
    // a spectrum of 11.
    EXPECT_THROW(spectral_edge_frequency(short_f, s.magnitudes, 3, 80), std::invalid_argument);
    EXPECT_THROW(spectral_edge_frequency(s.f, s.magnitudes, 12, 80), std::invalid_argument);
}
