#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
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

// The definition, cell by cell: gather the mirrored window, sort it, take the (upper) middle.
std::vector<double> median_by_sorting(const std::vector<double>& m, int rows, int cols, int wr, int wc)
{
    const auto mirror = [](int p, int n) {
        p %= 2 * n;
        if (p < 0) p += 2 * n;
        return p < n ? p : 2 * n - 1 - p;
    };
    std::vector<double> out(m.size()), window;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            window.clear();
            for (int a = 0; a < wr; ++a)
                for (int b = 0; b < wc; ++b)
                    window.push_back(m[static_cast<size_t>(mirror(i - wr / 2 + a, rows)) * cols +
                                       mirror(j - wc / 2 + b, cols)]);
            std::sort(window.begin(), window.end());
            out[static_cast<size_t>(i) * cols + j] = window[window.size() / 2];
        }
    return out;
}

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

// The sliding window must give exactly the sorted window's value: random matrices with
// many ties (a few levels) and with none, windows of every parity, windows wider than
// the matrix (mirrored more than once), one row, one column.
TEST(MedianFilter, EqualsTheSortedWindowOnRandomMatrices)
{
    std::mt19937 random(7);
    struct Case {
        int rows, cols, wr, wc, levels;
    } cases[] = {{9, 31, 2, 10, 4}, {9, 31, 3, 15, 0}, {17, 40, 4, 20, 3}, {5, 7, 6, 30, 5},
                 {1, 25, 1, 5, 2},  {25, 1, 4, 1, 0},  {12, 12, 7, 35, 0}, {3, 6, 11, 55, 2}};
    for (const Case& c : cases) {
        std::vector<double> m(static_cast<size_t>(c.rows) * c.cols);
        for (double& v : m)
            v = c.levels > 0 ? double(random() % c.levels) - 2000.0 * (random() % 7 == 0)
                             : std::uniform_real_distribution<double>(-60, 20)(random);
        EXPECT_EQ(median_filter(m, c.rows, c.cols, c.wr, c.wc),
                  median_by_sorting(m, c.rows, c.cols, c.wr, c.wc))
            << c.rows << "x" << c.cols << " window " << c.wr << "x" << c.wc;
    }
}

TEST(MedianFilter, AValueThatIsNoNumberIsRefused)
{
    std::vector<double> m = kMatrix;
    m[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(median_filter(m, 3, 6, 1, 5), std::invalid_argument);
}
