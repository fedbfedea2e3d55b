#include <gtest/gtest.h>

#include <vector>

#include "spectral/MedianFilter.h"

namespace {

// 3 rows x 6 columns; the cells below are worked by hand.
const std::vector<double> kMatrix = {
    1, 9, 2, 8, 3, 7,  //
    4, 0, 6, 5, 1, 2,  //
    7, 7, 7, 7, 7, 7,  //
};

double at(const std::vector<double>& m, int i, int j) { return m[static_cast<size_t>(i) * 6 + j]; }

}  // namespace

// 1 x 5 (filter_size 1): row 0, column 0 takes columns -2..2 mirrored with the edge
// repeated, c1 c0 | c0 c1 c2 = 9 1 1 9 2, median 2; column 2 takes 1 9 2 8 3, median
// 3; column 5 takes c3 c4 c5 | c5 c4 = 8 3 7 7 3, median 7.
TEST(MedianFilter, OneByFiveSmoothsAlongRowsWithMirroredBorders)
{
    const std::vector<double> out = median_filter(kMatrix, 3, 6, 1, 5);
    EXPECT_EQ(at(out, 0, 0), 2);
    EXPECT_EQ(at(out, 0, 2), 3);
    EXPECT_EQ(at(out, 0, 5), 7);
    EXPECT_EQ(at(out, 2, 3), 7);
    ASSERT_EQ(out.size(), kMatrix.size());
}

// 2 x 10 (filter_size 2): even windows reach back, rows i-1..i and columns j-5..j+4.
// Row 1, column 0: rows 0 and 1 over columns c4 c3 c2 c1 c0 | c0 c1 c2 c3 c4, twenty
// values 0 0 1 1 1 1 2 2 3 3 | 4 4 5 5 6 6 8 8 9 9: the upper middle value is 4 (the
// lower 3, the mean 3.5). Row 0, column 0: rows -1 and 0 are row 0 twice, so every
// value of row 0 four times over its columns: 1 1 2 2 3 3 8 8 9 9 doubled, median 3
// (a window reaching forward, rows 0 and 1, would give 4).
TEST(MedianFilter, TwoByTenPlacesEvenWindowsBackAndTakesTheUpperMiddle)
{
    const std::vector<double> out = median_filter(kMatrix, 3, 6, 2, 10);
    EXPECT_EQ(at(out, 1, 0), 4);
    EXPECT_EQ(at(out, 0, 0), 3);
}

TEST(MedianFilter, OneByOneKeepsTheMatrixAndBadWindowsAreRefused)
{
    EXPECT_EQ(median_filter(kMatrix, 3, 6, 1, 1), kMatrix);
    EXPECT_THROW(median_filter(kMatrix, 3, 6, 0, 5), std::invalid_argument);
    EXPECT_THROW(median_filter(kMatrix, 3, 5, 1, 5), std::invalid_argument);
}
