#include "spectral/MedianFilter.h"

#include "report/ProgressSink.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// Index of position p (possibly outside 0 .. n - 1) in the mirrored extension
// d c b a | a b c d | d c b a.
int mirrored(int p, int n)
{
    const int period = 2 * n;
    p %= period;
    if (p < 0) p += period;
    return p < n ? p : period - 1 - p;
}

// Counts of the window's values by their rank among the matrix's distinct values,
// with the k-th smallest found in log time (a Fenwick tree).
class RankCounts {
public:
    explicit RankCounts(std::size_t ranks) : tree_(ranks + 1, 0)
    {
        while (top_bit_ * 2 <= ranks) top_bit_ *= 2;
    }
    void clear() { std::fill(tree_.begin(), tree_.end(), 0); }
    void add(std::size_t rank, int32_t delta)
    {
        for (std::size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    // Rank of the k-th smallest value held (k from 1).
    std::size_t kth(int64_t k) const
    {
        std::size_t position = 0;
        for (std::size_t step = top_bit_; step > 0; step /= 2) {
            const std::size_t next = position + step;
            if (next < tree_.size() && tree_[next] < k) {
                position = next;
                k -= tree_[next];
            }
        }
        return position;
    }

private:
    std::vector<int32_t> tree_;
    std::size_t top_bit_ = 1;
};

}  // namespace

std::vector<double> median_filter(const std::vector<double>& values, int rows, int cols, int window_rows,
                                  int window_cols, const ProgressSink* progress)
{
    if (window_rows < 1 || window_cols < 1)
        throw std::invalid_argument("median_filter needs a window of 1 or more");
    if (static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) != values.size())
        throw std::invalid_argument("median_filter: matrix size does not match its values");
    std::vector<double> out(values.size());
    if (values.empty()) return out;
    if (std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); }))
        throw std::invalid_argument("median_filter: a value is not a number");

    // Each value by its rank among the distinct values, so that a window is a set of
    // counts and its median a rank query: the window's value at the middle rank, the
    // same as sorting the window, at a cost that grows with the window's height only.
    std::vector<double> distinct(values);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<uint32_t> rank_of(values.size());
    for (std::size_t n = 0; n < values.size(); ++n)
        rank_of[n] = static_cast<uint32_t>(std::lower_bound(distinct.begin(), distinct.end(), values[n]) -
                                           distinct.begin());

    const int row_back = window_rows / 2, col_back = window_cols / 2;
    std::vector<int> window_row(static_cast<std::size_t>(window_rows));
    const int64_t count = static_cast<int64_t>(window_rows) * window_cols;
    const int64_t middle = count / 2 + 1;  // the middle, or the upper middle for an even count
    RankCounts counts(distinct.size());
    for (int i = 0; i < rows; ++i) {
        for (int a = 0; a < window_rows; ++a) window_row[a] = mirrored(i - row_back + a, rows);
        const auto add_column = [&](int p, int32_t delta) {
            const int j = mirrored(p, cols);
            for (const int r : window_row) counts.add(rank_of[static_cast<std::size_t>(r) * cols + j], delta);
        };
        // The window slides along the row: one column of window_rows values leaves, one enters.
        counts.clear();
        for (int k = 0; k < window_cols; ++k) add_column(-col_back + k, +1);
        for (int j = 0; j < cols; ++j) {
            if (j > 0) {
                add_column(j - 1 - col_back, -1);
                add_column(j - col_back + window_cols - 1, +1);
            }
            out[static_cast<std::size_t>(i) * cols + j] = distinct[counts.kth(middle)];
        }
        throw_if_cancelled(progress);
    }
    return out;
}
