#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "render/DSADisplay.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"

// The renderer's SEF reads its own sefPercent at the moment it is called.
TEST(DSADisplaySef, UsesTheRenderersPercentage)
{
    // 256 Hz, 2.5 s epochs: a recording epoch whose displayed magnitudes are 4, 3, 2, 1
    // in bins 0 to 3 (cosines of 2x the bin magnitude) and nothing above.
    const EpochGrid grid = EpochGrid::make(256, 2.5, 40);
    std::vector<double> y(640);
    for (int j = 0; j < 640; ++j) {
        y[static_cast<size_t>(j)] = 4.0 / 640;
        for (int k = 1; k <= 3; ++k)
            y[static_cast<size_t>(j)] += 2.0 * (4 - k) / 640 * std::cos(2 * std::numbers::pi * k * j / 640.0);
    }
    const EpochSpectrum s = calc_epoch_spectrum(y);

    DSADisplay display;
    ASSERT_EQ(display.sefPercent, 80);
    const auto at80 = display.calc_SEF_value(grid.frequencies, s.magnitudes, grid.num_frequency_points);
    ASSERT_TRUE(at80.has_value());
    EXPECT_DOUBLE_EQ(*at80, 0.8);  // running sums 4, 7, 9 against 8: bin 2

    display.sefPercent = 50;
    const auto at50 = display.calc_SEF_value(grid.frequencies, s.magnitudes, grid.num_frequency_points);
    ASSERT_TRUE(at50.has_value());
    EXPECT_DOUBLE_EQ(*at50, 0.4);  // 7 > 5 at bin 1

    const EpochSpectrum silent = calc_epoch_spectrum(std::vector<double>(640, 0.0));
    EXPECT_FALSE(display.calc_SEF_value(grid.frequencies, silent.magnitudes, grid.num_frequency_points));
}
