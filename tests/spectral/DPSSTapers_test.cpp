#include <gtest/gtest.h>
#include <lapacke.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "spectral/DPSSTapers.h"

namespace {

double dot(std::span<const double> a, std::span<const double> b)
{
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// The defining problem, solved independently of the tridiagonal route: the tapers are
// the eigenvectors of the dense band-limiting matrix A(m, n) = sin(2 pi W (m - n)) /
// (pi (m - n)), A(m, m) = 2 W, with the eigenvalues (concentrations) largest first.
struct DenseSolution {
    std::vector<double> eigenvalues;  // ascending, as dsyev gives them
    std::vector<double> vectors;      // column-major n x n
};

DenseSolution dense_sinc_solve(int n, double nw)
{
    const double W = nw / n;
    DenseSolution s;
    s.vectors.resize(static_cast<size_t>(n) * n);
    s.eigenvalues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s.vectors[static_cast<size_t>(j) * n + i] =
                i == j ? 2 * W : std::sin(2 * std::numbers::pi * W * (i - j)) / (std::numbers::pi * (i - j));
    const lapack_int info =
        LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'U', n, s.vectors.data(), n, s.eigenvalues.data());
    EXPECT_EQ(info, 0);
    return s;
}

}  // namespace

TEST(DPSSTapers, AreOrthonormalWithAlternatingSymmetryAndConcentratedInTheBand)
{
    const DPSSTapers& set = DPSSTapers::get(640, 2.0, 3);
    ASSERT_EQ(set.count(), 3);
    ASSERT_EQ(set.size(), 640);
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(dot(set.taper(a), set.taper(b)), a == b ? 1.0 : 0.0, 1e-12);
        const auto v = set.taper(a);
        const double parity = a % 2 == 0 ? 1.0 : -1.0;  // even tapers symmetric, odd antisymmetric
        for (size_t t = 0; t < v.size(); ++t) ASSERT_NEAR(v[t], parity * v[v.size() - 1 - t], 1e-12) << t;
        if (a > 0) {
            EXPECT_LT(set.concentration(a), set.concentration(a - 1));
        }
    }
    // Only the first taper leaks less than 1e-3; the next two hold the textbook shares
    // for NW 2 (0.99994, 0.99765, 0.95939 as n grows), which is why K = 2 NW - 1.
    EXPECT_LT(1 - set.concentration(0), 1e-4);
    EXPECT_NEAR(set.concentration(1), 0.9976, 1e-3);
    EXPECT_NEAR(set.concentration(2), 0.9594, 1e-3);
    // The signs as the usual definition fixes them: positive sum, positive first lobe.
    double sum = 0;
    for (double x : set.taper(0)) sum += x;
    EXPECT_GT(sum, 0);
    EXPECT_GT(set.taper(1)[5], 0);
}

TEST(DPSSTapers, EqualTheEigenvectorsOfTheDenseBandLimitingMatrix)
{
    // 64 points, NW 2: the tridiagonal route against a dense solve of the sinc kernel.
    constexpr int n = 64;
    const DPSSTapers& set = DPSSTapers::get(n, 2.0, 4);
    const DenseSolution dense = dense_sinc_solve(n, 2.0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::span<const double> expected(dense.vectors.data() + static_cast<size_t>(n - 1 - k) * n, n);
        const double sign = dot(expected, set.taper(k)) < 0 ? -1.0 : 1.0;  // eigenvectors have no sign
        for (int t = 0; t < n; ++t) ASSERT_NEAR(set.taper(k)[t], sign * expected[t], 1e-9) << t;
        EXPECT_NEAR(set.concentration(k), dense.eigenvalues[static_cast<size_t>(n - 1 - k)], 1e-10);
    }
    // A hand check of the shape: the first taper peaks in the middle and is small at the ends.
    EXPECT_GT(set.taper(0)[31], 0.2);
    EXPECT_LT(set.taper(0)[0], 0.02);
}

TEST(DPSSTapers, AreMadeOncePerLengthBandwidthAndCount)
{
    const DPSSTapers& a = DPSSTapers::get(200, 2.0, 3);
    EXPECT_EQ(&a, &DPSSTapers::get(200, 2.0, 3));
    EXPECT_NE(&a, &DPSSTapers::get(200, 2.0, 2));
    EXPECT_NE(&a, &DPSSTapers::get(200, 2.5, 3));
    EXPECT_NE(&a, &DPSSTapers::get(201, 2.0, 3));
    // A smaller K gives the leading tapers of the larger set.
    const DPSSTapers& b = DPSSTapers::get(200, 2.0, 2);
    for (int t = 0; t < 200; ++t) ASSERT_NEAR(a.taper(1)[t], b.taper(1)[t], 1e-12);
}

TEST(DPSSTapers, RefuseSetsThatCannotExist)
{
    EXPECT_THROW(DPSSTapers::get(1, 0.2, 1), std::invalid_argument);
    EXPECT_THROW(DPSSTapers::get(64, 0.0, 1), std::invalid_argument);
    EXPECT_THROW(DPSSTapers::get(64, 32.0, 1), std::invalid_argument);
    EXPECT_THROW(DPSSTapers::get(64, std::nan(""), 1), std::invalid_argument);
    EXPECT_THROW(DPSSTapers::get(64, 2.0, 0), std::invalid_argument);
    EXPECT_THROW(DPSSTapers::get(64, 2.0, 65), std::invalid_argument);
}
