#include "spectral/EpochSpectrum.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "spectral/DPSSTapers.h"
#include "spectral/FFTWPlan.h"

namespace {

// Both routines go through these two, so the DSA matrix and the animation show
// bit-identical values for the same epoch.
inline double magnitude_of(std::complex<double> x)
{
    const double squares = x.real() * x.real() + x.imag() * x.imag();
    if (std::isfinite(squares) && squares >= std::numeric_limits<double>::min()) return std::sqrt(squares);
    // Above about 1e154 the squares overflow to inf, below about 1e-154 they vanish:
    // hypot does neither (the same value where the squares hold, so the usual bytes stay).
    return std::hypot(x.real(), x.imag());
}

inline double power_of(std::complex<double> x) { return x.real() * x.real() + x.imag() * x.imag(); }

// An exact zero reads 1e-100, i.e. -2000 dB, rather than -inf.
inline double db_of(double magnitude) { return 20.0 * std::log10(magnitude == 0.0 ? 1e-100 : magnitude); }
inline double db_of_power(double power) { return power == 0.0 ? -2000.0 : 10.0 * std::log10(power); }

void check_estimate(const SpectralEstimate& estimate, std::ptrdiff_t n)
{
    const std::string why = spectral_estimate_refusal(estimate, n);
    if (!why.empty()) throw std::invalid_argument(why);
}

void check_bins(std::ptrdiff_t n, int count)
{
    if (n == 0 || count < 0 || count > n / 2 + 1)
        throw std::invalid_argument("An epoch of " + std::to_string(n) + " samples has no " +
                                    std::to_string(count) + " non-negative bins.");
}

// Multitaper power of bins 0 .. count - 1 into power[]: n / K sum_t |FFT(v_t x)|^2.
void multitaper_power(std::span<const double> samples, int count, const SpectralEstimate& estimate,
                      double* power)
{
    const auto n = static_cast<int64_t>(samples.size());
    const DPSSTapers& tapers = DPSSTapers::get(n, estimate.nw, estimate.taper_count());
    const FFTWPlan& plan = FFTWPlan::real_forward(n);
    for (int k = 0; k < count; ++k) power[k] = 0.0;
    for (int t = 0; t < tapers.count(); ++t) {
        const auto bins = plan.transform_tapered(samples, tapers.taper(t));
        for (int k = 0; k < count; ++k) power[k] += power_of(bins[k]);
    }
    const double scale = static_cast<double>(n) / tapers.count();
    for (int k = 0; k < count; ++k) power[k] *= scale;
}

// Per-thread bin buffer of the multitaper paths, so that they allocate nothing in the
// steady state either.
std::vector<double>& power_scratch(std::size_t size)
{
    thread_local std::vector<double> buffer;
    if (buffer.size() < size) buffer.resize(size);
    return buffer;
}

}  // namespace

void calc_epoch_spectrum(std::span<const double> samples, EpochSpectrum& out,
                         const SpectralEstimate& estimate)
{
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    out.magnitudes.resize(samples.size());
    out.db.resize(samples.size());
    if (n == 0) return;
    // Centred entry i is bin k = i - n div 2; a negative bin has the magnitude of its
    // positive twin (real input), the even-n Nyquist bin standing once, at -n/2.
    const std::ptrdiff_t zero = n / 2;

    if (estimate.is_multitaper()) {
        check_estimate(estimate, n);
        const int half = static_cast<int>(n / 2 + 1);
        std::vector<double>& power = power_scratch(static_cast<std::size_t>(half));
        multitaper_power(samples, half, estimate, power.data());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const std::ptrdiff_t k = i - zero;
            const double p = power[static_cast<std::size_t>(k < 0 ? -k : k)];
            out.magnitudes[i] = std::sqrt(p);
            out.db[i] = db_of_power(p);
        }
        return;
    }

    const auto bins = FFTWPlan::real_forward(n).transform(samples);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t k = i - zero;
        out.magnitudes[i] = magnitude_of(bins[k < 0 ? -k : k]);
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) out.db[i] = db_of(out.magnitudes[i]);
}

EpochSpectrum calc_epoch_spectrum(std::span<const double> samples, const SpectralEstimate& estimate)
{
    EpochSpectrum out;
    calc_epoch_spectrum(samples, out, estimate);
    return out;
}

void calc_epoch_db_bins(std::span<const double> samples, int count, double* dest, std::ptrdiff_t stride,
                        const SpectralEstimate& estimate)
{
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    check_bins(n, count);
    if (estimate.is_multitaper()) {
        check_estimate(estimate, n);
        std::vector<double>& power = power_scratch(static_cast<std::size_t>(count));
        multitaper_power(samples, count, estimate, power.data());
        for (int k = 0; k < count; ++k) dest[k * stride] = db_of_power(power[static_cast<std::size_t>(k)]);
        return;
    }
    const auto bins = FFTWPlan::real_forward(n).transform(samples);
    for (int k = 0; k < count; ++k) dest[k * stride] = db_of(magnitude_of(bins[k]));
}

void calc_epoch_power_bins(std::span<const double> samples, int count, double* power,
                           const SpectralEstimate& estimate)
{
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    check_bins(n, count);
    if (estimate.is_multitaper()) {
        check_estimate(estimate, n);
        multitaper_power(samples, count, estimate, power);
        return;
    }
    const auto bins = FFTWPlan::real_forward(n).transform(samples);
    for (int k = 0; k < count; ++k) power[k] = power_of(bins[k]);
}
