#include <gtest/gtest.h>

#include <vector>

#include "spectral/DSAMatrix.h"
#include "spectral/MedianFilter.h"
#include "spectral/Terrain.h"

namespace {

// Rows highest frequency first, as get_dsa_frame gives them: 3 bins (0.8, 0.4, 0 Hz)
// by 6 epochs.
DSAMatrix small_matrix()
{
    DSAMatrix m;
    m.rows = 3;
    m.cols = 6;
    m.values = {
        -60, -50, -49, 0,  10, -50.5,  // 0.8 Hz
        -20, -20, -30, -5, -5, -5,     // 0.4 Hz
        -40, -45, -51, 5,  -8, -9,     // 0 Hz
    };
    m.row_frequencies = {0.8, 0.4, 0};
    m.f_top = 0.8;
    return m;
}

TerrainParameters defaults(int filter_size = 0)
{
    TerrainParameters p;
    p.T_slow = 15;  // 6 epochs of 2.5 s
    p.min_db_power = -40;
    p.height_floor = -10;
    p.filter_size = filter_size;
    return p;
}

}  // namespace

// Row 0 is 0 Hz; heights are dB + 50 above the floor at -50 dB and 0 at or below it.
TEST(PrepareTerrain, ReversesRowsAndMeasuresHeightsAboveTheFloor)
{
    const Terrain t = prepare_terrain(small_matrix(), defaults());
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.cols, 6);
    const std::vector<double> expected = {
        10, 5,  0,  55, 42, 41,  // 0 Hz
        30, 30, 20, 45, 45, 45,  // 0.4 Hz
        0,  0,  1,  50, 60, 0,   // 0.8 Hz: -50 exactly and below both give 0
    };
    EXPECT_EQ(t.heights, expected);
    EXPECT_EQ(t.frequency, (std::vector<double>{0, 0.4, 0.8}));
    EXPECT_EQ(t.time, (std::vector<double>{0, 0.05, 0.1, 0.15, 0.2, 0.25}));
}

// The smoothing runs on the reversed rows before the floor, with filter_size rows by
// 5 x filter_size columns; 0 and negative sizes leave the values alone.
TEST(PrepareTerrain, SmoothsFilterSizeRowsByFiveTimesFilterSizeColumns)
{
    const DSAMatrix m = small_matrix();
    std::vector<double> reversed(m.values.rbegin(), m.values.rend());
    for (int i = 0; i < 3; ++i) std::reverse(reversed.begin() + i * 6, reversed.begin() + i * 6 + 6);
    for (int size : {1, 2}) {
        std::vector<double> expected = median_filter(reversed, 3, 6, size, 5 * size);
        for (double& v : expected) v = std::max(v + 50, 0.0);
        EXPECT_EQ(prepare_terrain(m, defaults(size)).heights, expected) << "filter_size " << size;
    }
    EXPECT_EQ(prepare_terrain(m, defaults(-1)).heights, prepare_terrain(m, defaults(0)).heights);
    // filter_size 1 is 1 x 5: row 0 (0 Hz) column 2 takes -40 -45 -51 5 -8, median -40.
    EXPECT_EQ(prepare_terrain(m, defaults(1)).height(0, 2), 10);
}

TEST(PrepareTerrain, ColourLimitsAreTheHeightsOfTheDBRange)
{
    const HeightLimits limits = terrain_colour_limits(-40, 5, -10);
    EXPECT_EQ(limits.low, 10);
    EXPECT_EQ(limits.high, 55);
    const HeightLimits raised = terrain_colour_limits(-40, 5, 5);
    EXPECT_EQ(raised.low, -5);
    EXPECT_EQ(raised.high, 40);
}
