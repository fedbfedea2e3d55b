#include "spectral/MedianFilter.h"

#include "report/ProgressSink.h"

#include <algorithm>
#include <cstddef>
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

    // Mirrored source indices of each window position, per axis, built once.
    const int row_back = window_rows / 2, col_back = window_cols / 2;
    std::vector<int> row_index(static_cast<std::size_t>(rows) * window_rows);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < window_rows; ++k)
            row_index[i * window_rows + k] = mirrored(i - row_back + k, rows);
    std::vector<int> col_index(static_cast<std::size_t>(cols) * window_cols);
    for (int j = 0; j < cols; ++j)
        for (int k = 0; k < window_cols; ++k)
            col_index[j * window_cols + k] = mirrored(j - col_back + k, cols);

    const std::size_t count = static_cast<std::size_t>(window_rows) * window_cols;
    const std::size_t rank = count / 2;  // the middle, or the upper middle for an even count
    std::vector<double> window(count);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            std::size_t n = 0;
            for (int a = 0; a < window_rows; ++a) {
                const double* row =
                    values.data() + static_cast<std::size_t>(row_index[i * window_rows + a]) * cols;
                for (int b = 0; b < window_cols; ++b) window[n++] = row[col_index[j * window_cols + b]];
            }
            std::nth_element(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(rank),
                             window.end());
            out[static_cast<std::size_t>(i) * cols + j] = window[rank];
        }
        throw_if_cancelled(progress);
    }
    return out;
}
