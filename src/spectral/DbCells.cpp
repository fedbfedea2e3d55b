/*
 * Turns the dB cells of DSA matrices into colour ranges and measures how well a range covers them.
 * The collectors append usable cells to the caller's vector, so several matrices can be pooled
 * before one range is chosen. The range and coverage functions take that vector by value, because
 * finding a percentile reorders it.
 */
#include "spectral/DbCells.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The p-th percentile of values (rearranged): rank p / 100 x (n - 1), linear between
// the two values around it.
double percentile(std::vector<double>& values, double p)
{
    // Needs at least one value, since size() - 1 would wrap on an empty vector; the callers return
    // before that. With 5 values and p = 98 the rank is 3.92: 0.92 of the way from sorted value 3
    // to value 4.
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // This leaves nothing smaller after position below, so the next sorted value is the minimum of
    // the tail and no full sort is needed.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(below), values.end());
    const double low = values[below];
    // p = 100 or a single value has no upper neighbour.
    if (below + 1 >= values.size()) return low;
    const double high =
        *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(below) + 1, values.end());
    return low + (rank - static_cast<double>(below)) * (high - low);
}

}  // namespace

void collect_data_cells(const DSAMatrix& matrix, const std::vector<bool>& data_columns,
                        std::vector<double>& cells)
{
    for (int r = 0; r < matrix.rows; ++r)
        for (int c = 0; c < matrix.cols; ++c) {
            if (!data_columns.empty() && !data_columns[static_cast<std::size_t>(c)]) continue;
            const double v = matrix.at(r, c);
            // NaN passes the first test, and would break the ordering nth_element relies on.
            if (v != kSilentDb && !std::isnan(v)) cells.push_back(v);
        }
}

void collect_difference_cells(const DSAMatrix& left, const DSAMatrix& right,
                              const std::vector<bool>& data_columns, std::vector<double>& differences)
{
    if (left.rows != right.rows || left.cols != right.cols)
        throw std::invalid_argument("The two sides of a difference must have the same shape.");
    const auto holds_data = [](double v) { return v != kSilentDb && !std::isnan(v); };
    for (int r = 0; r < left.rows; ++r)
        for (int c = 0; c < left.cols; ++c) {
            if (!data_columns.empty() && !data_columns[static_cast<std::size_t>(c)]) continue;
            const double a = left.at(r, c), b = right.at(r, c);
            // One silent side would give a huge false difference: -2000 against -40 dB reads
            // -1960.
            if (holds_data(a) && holds_data(b)) differences.push_back(a - b);
        }
}

std::optional<PercentileDbRange> percentile_db_range(std::vector<double> cells, double low_percentile,
                                                     double high_percentile)
{
    // Written as a negation so that NaN percentiles are refused too.
    if (!(0 <= low_percentile && low_percentile < high_percentile && high_percentile <= 100))
        throw std::invalid_argument("The percentiles of a colour range must satisfy 0 <= low < high <= 100.");
    if (cells.empty()) return std::nullopt;
    PercentileDbRange range;
    range.low_percentile = low_percentile;
    range.high_percentile = high_percentile;
    range.cells = cells.size();
    range.low_db = percentile(cells, low_percentile);
    range.high_db = percentile(cells, high_percentile);
    range.min_db = static_cast<int>(std::floor(range.low_db));
    // Lows and highs of -3.2 and 7.4 give -4 to 8; if both are 12.0, the range becomes 12 to 13.
    range.max_db = std::max(static_cast<int>(std::ceil(range.high_db)), range.min_db + 1);
    return range;
}

DbRangeCoverage db_range_coverage(std::vector<double> cells, double min_db, double max_db)
{
    DbRangeCoverage coverage;
    coverage.cells = cells.size();
    if (cells.empty()) return coverage;
    std::size_t low = 0, high = 0;
    for (double v : cells) {
        // Both limits are inclusive, and each comparison adds 0 or 1.
        low += v <= min_db;
        high += v >= max_db;
    }
    const auto n = static_cast<double>(cells.size());
    coverage.at_min_fraction = static_cast<double>(low) / n;
    coverage.at_max_fraction = static_cast<double>(high) / n;
    coverage.median_db = percentile(cells, 50);
    return coverage;
}

std::optional<SymmetricDbRange> symmetric_db_range(std::vector<double> differences, double percentile_of)
{
    if (!(0 < percentile_of && percentile_of <= 100))
        throw std::invalid_argument("The percentile of a symmetric range must be above 0 and at most 100.");
    if (differences.empty()) return std::nullopt;
    // Signs go first, so -6 and 6 widen the range equally.
    for (double& d : differences) d = std::abs(d);
    SymmetricDbRange range;
    range.percentile = percentile_of;
    range.cells = differences.size();
    range.percentile_db = percentile(differences, percentile_of);
    range.half_range_db = std::max(1, static_cast<int>(std::ceil(range.percentile_db)));
    return range;
}
