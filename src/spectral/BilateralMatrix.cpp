/*
 * Combines two DSA matrices of equal shape cell by cell, either into the dB of their mean power or
 * into their dB difference. Both results start as a copy of the first matrix, and only the values
 * are replaced.
 */
#include "spectral/BilateralMatrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
void check_shapes(const DSAMatrix& a, const DSAMatrix& b)
{
    if (a.rows != b.rows || a.cols != b.cols || a.values.size() != b.values.size())
        throw std::invalid_argument("The two sides' DSA matrices differ in shape.");
}
}  // namespace

DSAMatrix mean_power_matrix(const DSAMatrix& a, const DSAMatrix& b)
{
    check_shapes(a, b);
    DSAMatrix out = a;
    for (size_t i = 0; i < out.values.size(); ++i) {
        // Factored by the larger power, so that -2000 dB cells (10^-200) do not underflow.
        const double hi = std::max(a.values[i], b.values[i]);
        const double lo = std::min(a.values[i], b.values[i]);
        // 10 dB and 0 dB are powers 10 and 1 with mean 5.5: 10 + 10 log10(1.1 / 2) gives the same
        // 7.4 dB.
        out.values[i] = hi + 10.0 * std::log10((1.0 + std::pow(10.0, (lo - hi) / 10.0)) / 2.0);
    }
    return out;
}

DSAMatrix asymmetry_matrix(const DSAMatrix& left, const DSAMatrix& right)
{
    check_shapes(left, right);
    DSAMatrix out = left;
    for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = left.values[i] - right.values[i];
    return out;
}
