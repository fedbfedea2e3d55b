#include "spectral/EpochSpectrum.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "spectral/FFTWPlan.h"

namespace {

// Both routines go through these two, so the DSA matrix and the animation show
// bit-identical values for the same epoch.
inline double magnitude_of(std::complex<double> x)
{
    return std::sqrt(x.real() * x.real() + x.imag() * x.imag());
}

// An exact zero reads 1e-100, i.e. -2000 dB, rather than -inf.
inline double db_of(double magnitude) { return 20.0 * std::log10(magnitude == 0.0 ? 1e-100 : magnitude); }

}  // namespace

void calc_epoch_spectrum(std::span<const double> samples, EpochSpectrum& out)
{
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    out.magnitudes.resize(samples.size());
    out.db.resize(samples.size());
    if (n == 0) return;

    const auto bins = FFTWPlan::real_forward(n).transform(samples);
    // Centred entry i is bin k = i - n div 2; a negative bin has the magnitude of its
    // positive twin (real input), the even-n Nyquist bin standing once, at -n/2.
    const std::ptrdiff_t zero = n / 2;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t k = i - zero;
        out.magnitudes[i] = magnitude_of(bins[k < 0 ? -k : k]);
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) out.db[i] = db_of(out.magnitudes[i]);
}

EpochSpectrum calc_epoch_spectrum(std::span<const double> samples)
{
    EpochSpectrum out;
    calc_epoch_spectrum(samples, out);
    return out;
}

void calc_epoch_db_bins(std::span<const double> samples, int count, double* dest, std::ptrdiff_t stride)
{
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    if (n == 0 || count < 0 || count > n / 2 + 1)
        throw std::invalid_argument("An epoch of " + std::to_string(n) + " samples has no " +
                                    std::to_string(count) + " non-negative bins.");
    const auto bins = FFTWPlan::real_forward(n).transform(samples);
    for (int k = 0; k < count; ++k) dest[k * stride] = db_of(magnitude_of(bins[k]));
}
