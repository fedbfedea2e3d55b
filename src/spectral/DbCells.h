#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "spectral/DSAMatrix.h"

// The dB of an exactly silent bin (zero power): no colour range is chosen from it.
inline constexpr double kSilentDb = -2000.0;

// The cells of `matrix` that a picture shows as data: every column c with
// data_columns[c] (all columns when data_columns is empty), silent and NaN cells left
// out. Appended to `cells`.
void collect_data_cells(const DSAMatrix& matrix, const std::vector<bool>& data_columns,
                        std::vector<double>& cells);

// Left minus right dB of the cells that hold data on both sides (neither silent nor
// NaN), of every column c with data_columns[c] (all when empty); appended to
// `differences`. The matrices must have the same shape (std::invalid_argument).
void collect_difference_cells(const DSAMatrix& left, const DSAMatrix& right,
                              const std::vector<bool>& data_columns, std::vector<double>& differences);

// A colour range from the low and high percentiles of the cells (percent, linear
// between the sorted values as the common statistics libraries define it), widened to
// whole dB: min_db = floor(low_db), max_db = ceil(high_db), at least 1 dB apart.
struct PercentileDbRange {
    double low_percentile = 2;
    double high_percentile = 98;
    double low_db = 0;   // the low percentile of the cells
    double high_db = 0;  // the high percentile
    int min_db = 0;
    int max_db = 1;
    std::size_t cells = 0;  // how many cells it was chosen from
};
// None when there are no cells. Requires 0 <= low_percentile < high_percentile <= 100.
std::optional<PercentileDbRange> percentile_db_range(std::vector<double> cells, double low_percentile,
                                                     double high_percentile);

// A colour range symmetric around 0 dB for differences of dB: half_range_db is the
// percentile of |difference|, rounded up to whole dB, at least 1.
struct SymmetricDbRange {
    double percentile = 98;
    double percentile_db = 0;  // that percentile of |difference|
    int half_range_db = 1;
    std::size_t cells = 0;
};
// None when there are no cells. Requires 0 < percentile <= 100.
std::optional<SymmetricDbRange> symmetric_db_range(std::vector<double> differences, double percentile);

// How a colour range covers the cells: the shares drawn in the lowest colour (at or
// below min_db) and in the highest (at or above max_db), and the median.
struct DbRangeCoverage {
    std::size_t cells = 0;
    double at_min_fraction = 0;
    double at_max_fraction = 0;
    double median_db = 0;
};
DbRangeCoverage db_range_coverage(std::vector<double> cells, double min_db, double max_db);
