/*
 * Checks the steps from a matrix of dB values to the range a drawing uses. Cells with data are
 * first collected into a flat list, from one matrix or as differences between two, and the list
 * then yields a percentile range, a symmetric range or a coverage summary. Silent, NaN and masked
 * cells are dropped while collecting, so the statistics never see them. An empty list gives no
 * range, whereas unusable percentiles throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "spectral/DbCells.h"

namespace {

// Values are given row by row: with 3 columns, the fourth value starts the second row.
DSAMatrix matrix_of(int rows, int cols, const std::vector<double>& values)
{
    DSAMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.values = values;
    return m;
}

}  // namespace

TEST(DbCells, SilentNaNAndMaskedColumnsAreNoData)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DSAMatrix m = matrix_of(2, 3,
                                  {-10, kSilentDb, -30,  //
                                   nan, -50, -60});
    std::vector<double> cells;
    collect_data_cells(m, {}, cells);
    EXPECT_EQ(cells, (std::vector<double>{-10, -30, -50, -60}));
    cells.clear();
    // False drops a column: -50 goes, while an empty mask keeps every column.
    collect_data_cells(m, {true, false, true}, cells);
    EXPECT_EQ(cells, (std::vector<double>{-10, -30, -60}));
}

TEST(DbCells, PercentilesAreLinearBetweenSortedValuesAndWidenToWholeDb)
{
    // 0, 1, ..., 100 dB shuffled: the p-th percentile is p itself.
    std::vector<double> ramp;
    // 37 and 101 share no factor, so the products modulo 101 hit each value from 0 to 100 once, in
    // the order 0, 37, 74, 10 and so on. The input is thus unsorted, and the function has to sort
    // it.
    for (int i = 0; i <= 100; ++i) ramp.push_back((i * 37) % 101);
    const auto range = percentile_db_range(ramp, 2, 98);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->low_db, 2);
    EXPECT_DOUBLE_EQ(range->high_db, 98);
    EXPECT_EQ(range->cells, 101u);

    // Between values: rank 0.25 x 3 = 0.75 lies three quarters from -10.4 to -9.6.
    const auto between = percentile_db_range({-10.4, -9.6, 3.2, 7.9}, 25, 75);
    ASSERT_TRUE(between);
    EXPECT_NEAR(between->low_db, -9.8, 1e-12);
    // Rank 0.75 x 3 = 2.25 lies a quarter of the way from 3.2 to 7.9.
    EXPECT_NEAR(between->high_db, 4.375, 1e-12);
    EXPECT_EQ(between->min_db, -10);  // floor, ceil: the range takes in both percentiles
    EXPECT_EQ(between->max_db, 5);

    // One value: still a range of 1 dB, as every drawing needs min below max.
    const auto flat = percentile_db_range({-20, -20, -20}, 2, 98);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->min_db, -20);
    // Floor and ceiling are both -20 here, so the upper end is raised by one.
    EXPECT_EQ(flat->max_db, -19);

    EXPECT_FALSE(percentile_db_range({}, 2, 98));
    EXPECT_THROW(percentile_db_range({1, 2}, 98, 2), std::invalid_argument);
    EXPECT_THROW(percentile_db_range({1, 2}, -1, 50), std::invalid_argument);
}

TEST(DbCells, CoverageCountsTheCellsAtEachEndOfTheRange)
{
    const DbRangeCoverage c = db_range_coverage({-60, -50, -40, -20, 5, 9}, -40, 5);
    EXPECT_EQ(c.cells, 6u);
    EXPECT_DOUBLE_EQ(c.at_min_fraction, 3.0 / 6);  // at or below -40
    EXPECT_DOUBLE_EQ(c.at_max_fraction, 2.0 / 6);  // at or above 5
    // With six cells the median is the mean of the middle two, -40 and -20.
    EXPECT_DOUBLE_EQ(c.median_db, -30);
}

TEST(DbCells, DifferencesTakeOnlyCellsWithDataOnBothSidesAndGiveASymmetricRange)
{
    const DSAMatrix left = matrix_of(1, 4, {-10, kSilentDb, -20, std::nan("")});
    const DSAMatrix right = matrix_of(1, 4, {-13, -30, kSilentDb, -1});
    std::vector<double> d;
    collect_difference_cells(left, right, {}, d);
    // Left minus right in column 0 is -10 - (-13) = 3. Each other column lacks data on one side.
    EXPECT_EQ(d, (std::vector<double>{3}));
    d.clear();
    // The mask removes column 0, the only one that had a difference.
    collect_difference_cells(left, right, {false, true, true, true}, d);
    EXPECT_TRUE(d.empty());
    EXPECT_THROW(collect_difference_cells(left, matrix_of(1, 3, {0, 0, 0}), {}, d), std::invalid_argument);

    // Of |difference|: 0 .. 10 dB either way, its 90th percentile 9 rounded up to whole dB.
    std::vector<double> both;
    // Signs alternate (0, 1, -2, 3, ... -10), so each magnitude from 0 to 10 occurs once and rank
    // 0.9 x 10 picks 9.
    for (int i = 0; i <= 10; ++i) both.push_back(i % 2 ? i : -i);
    const auto range = symmetric_db_range(both, 90);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->percentile_db, 9);
    EXPECT_EQ(range->half_range_db, 9);
    EXPECT_EQ(range->cells, 11u);
    // Between magnitudes 0.5 and 2.1 the percentile is 0.5 + 0.98 x 1.6 = 2.068, rounded up to 3.
    EXPECT_EQ(symmetric_db_range({-2.1, 0.5}, 98)->half_range_db, 3);
    EXPECT_EQ(symmetric_db_range({0, 0}, 98)->half_range_db, 1);  // never an empty range
    EXPECT_FALSE(symmetric_db_range({}, 98));
    EXPECT_THROW(symmetric_db_range({1}, 0), std::invalid_argument);
}
