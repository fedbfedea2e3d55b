/*
 * Computes sets of DPSS tapers, the sequences of n points that concentrate their energy best
 * within a frequency band of half-width W = NW / n, and shares them across the program. get()
 * checks its arguments, tries the set this thread used last, and otherwise looks in a locked
 * registry, building the set on its first request. The constructor obtains the tapers as
 * eigenvectors of a symmetric tridiagonal matrix through LAPACK and fixes their order and signs.
 * Their concentrations cost more passes over the data, so they are computed only when first asked
 * for.
 */
#include "spectral/DPSSTapers.h"

#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

using Key = std::tuple<int64_t, uint64_t, int>;  // n, the bits of nw, K

// Comparing bits makes the match exact: values of nw that differ in the last digit are separate
// sets.
uint64_t bits_of(double x)
{
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct TaperRegistry {
    std::mutex mutex;
    std::map<Key, std::unique_ptr<DPSSTapers>> sets;
};

// v' A v for the band-limiting kernel A(m, n) = sin(2 pi W (m - n)) / (pi (m - n)),
// A(m, m) = 2 W, through the taper's autocorrelation: O(n^2) once per set.
double band_concentration(std::span<const double> v, double W)
{
    const auto n = static_cast<int64_t>(v.size());
    double lambda = 0;
    for (int64_t d = 1; d < n; ++d) {
        double r = 0;
        for (int64_t m = 0; m + d < n; ++m) r += v[m] * v[m + d];
        // Doubled because the kernel is symmetric: lag d stands for -d too. The diagonal, lag 0,
        // is added at the end as 2 W times the energy.
        lambda += 2 * r * std::sin(2 * std::numbers::pi * W * d) / (std::numbers::pi * d);
    }
    double energy = 0;
    for (double x : v) energy += x * x;
    return lambda + 2 * W * energy;
}

}  // namespace

// For n = 4 the centres are 1.5, 0.5, -0.5, -1.5 and the off-diagonal is 1.5, 2, 1.5. This matrix
// shares its eigenvectors with the band-limiting kernel but not its eigenvalues, which is why
// concentration() does not use those LAPACK returns.
DPSSTapers::DPSSTapers(int64_t n, double nw, int K) : n_(n), nw_(nw), K_(K)
{
    const double W = nw / static_cast<double>(n);
    std::vector<double> diagonal(static_cast<std::size_t>(n)), off(static_cast<std::size_t>(n), 0.0);
    const double c = std::cos(2 * std::numbers::pi * W);
    for (int64_t t = 0; t < n; ++t) {
        const double centre = (static_cast<double>(n) - 1) / 2 - static_cast<double>(t);
        diagonal[static_cast<std::size_t>(t)] = centre * centre * c;
    }
    for (int64_t t = 1; t < n; ++t)
        off[static_cast<std::size_t>(t - 1)] = static_cast<double>(t) * static_cast<double>(n - t) / 2;

    // The K largest eigenpairs: indices n - K + 1 .. n (1-based, ascending).
    lapack_int found = 0;
    std::vector<double> eigenvalues(static_cast<std::size_t>(n));
    std::vector<double> vectors(static_cast<std::size_t>(n) * static_cast<std::size_t>(K));
    std::vector<lapack_int> support(2 * static_cast<std::size_t>(K));
    // 'I' selects eigenpairs by index, so the two 0.0 range bounds are not used.
    const lapack_int info =
        LAPACKE_dstevr(LAPACK_COL_MAJOR, 'V', 'I', static_cast<lapack_int>(n), diagonal.data(), off.data(),
                       0.0, 0.0, static_cast<lapack_int>(n - K + 1), static_cast<lapack_int>(n), 0.0, &found,
                       eigenvalues.data(), vectors.data(), static_cast<lapack_int>(n), support.data());
    if (info != 0 || found != K)
        throw std::runtime_error("LAPACK could not solve for " + std::to_string(K) + " tapers of " +
                                 std::to_string(n) + " points (info " + std::to_string(info) + ").");

    values_.resize(vectors.size());
    // A first lobe is the first sample clearly above the tapers' rounding noise.
    const double lobe = std::max(1e-7, 1.0 / static_cast<double>(n));
    for (int k = 0; k < K; ++k) {
        // LAPACK orders eigenvalues upward, so the columns are read backwards: with K = 3, taper 0
        // is column 2.
        const double* column =
            vectors.data() + static_cast<std::size_t>(K - 1 - k) * static_cast<std::size_t>(n);
        // An eigenvector's sign is arbitrary. Even tapers are turned to a positive sum; odd ones,
        // whose sum is near 0 by antisymmetry, to a positive first lobe.
        double sign = 1;
        if (k % 2 == 0) {
            double sum = 0;
            for (int64_t t = 0; t < n; ++t) sum += column[t];
            if (sum < 0) sign = -1;
        } else {
            for (int64_t t = 0; t < n; ++t)
                if (column[t] * column[t] > lobe) {
                    if (column[t] < 0) sign = -1;
                    break;
                }
        }
        double* dest = values_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
        for (int64_t t = 0; t < n; ++t) dest[t] = sign * column[t];
    }
}

double DPSSTapers::concentration(int k) const
{
    // Sets are shared between threads; call_once lets one fill the values while the others wait.
    // The first call pays for all K tapers.
    std::call_once(concentrations_once_, [this] {
        const double W = nw_ / static_cast<double>(n_);
        concentrations_.resize(static_cast<std::size_t>(K_));
        for (int t = 0; t < K_; ++t)
            concentrations_[static_cast<std::size_t>(t)] = band_concentration(taper(t), W);
    });
    // at() throws std::out_of_range for a k outside 0 to K - 1; a negative one turns into a huge
    // index.
    return concentrations_.at(static_cast<std::size_t>(k));
}

const DPSSTapers& DPSSTapers::get(int64_t n, double nw, int K)
{
    // The upper limit keeps n within a 32-bit LAPACK integer.
    if (n < 2 || n > INT32_MAX)
        throw std::invalid_argument("Tapers need 2 or more points, not " + std::to_string(n) + ".");
    // Written with negations so that a NaN is refused too. NW below n / 2 keeps W below half the
    // sampling rate.
    if (!(nw > 0) || !(nw < static_cast<double>(n) / 2))
        throw std::invalid_argument("Tapers of " + std::to_string(n) + " points need 0 < NW < " +
                                    std::to_string(n / 2) + ".");
    if (K < 1 || K > n)
        throw std::invalid_argument("Tapers of " + std::to_string(n) + " points cannot number " +
                                    std::to_string(K) + ".");
    // Most callers ask for one set many times in a row: skip the lock then.
    thread_local const DPSSTapers* last = nullptr;
    // The pointer stays valid because sets are never removed from the registry.
    if (last && last->n_ == n && bits_of(last->nw_) == bits_of(nw) && last->K_ == K) return *last;

    static TaperRegistry registry;
    std::lock_guard lock(registry.mutex);
    auto& slot = registry.sets[Key{n, bits_of(nw), K}];
    // Built while the lock is held, so two threads cannot build the same set, but requests for
    // other sets wait as well. If the constructor throws, the slot stays empty and the next
    // request tries again.
    if (!slot) slot.reset(new DPSSTapers(n, nw, K));
    last = slot.get();
    return *slot;
}
