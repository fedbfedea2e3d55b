#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "spectral/SpectralEstimate.h"

// Spectrum of one epoch: the magnitudes of the unnormalised forward DFT (no window,
// mean kept) in centred order, and their values in dB (exact zeros read as 1e-100,
// so -2000 dB). 0 dB is a transform magnitude of 1 in millivolt units.
//
// Every routine takes an optional estimate; the default periodogram is the above. The
// multitaper estimate replaces the power |X_k|^2 by n / K x sum over the K unit-energy
// tapers v of |FFT(v x epoch)_k|^2, so that a stationary signal reads the same
// expected dB under both; its magnitude is the square root of that power and its dB
// 10 log10 of it (an exact zero still reads -2000 dB). Throws std::invalid_argument
// when the estimate does not fit the epoch (spectral_estimate_refusal).
struct EpochSpectrum {
    std::vector<double> magnitudes;  // centred order, before the zero replacement
    std::vector<double> db;          // centred order
};

EpochSpectrum calc_epoch_spectrum(std::span<const double> samples, const SpectralEstimate& estimate = {});

// Same, into caller-owned buffers (resized to samples.size()); no allocation once
// they have the size. The hot path of the DSA matrix and the animation.
void calc_epoch_spectrum(std::span<const double> samples, EpochSpectrum& out,
                         const SpectralEstimate& estimate = {});

// The dB values of bins 0 .. count - 1 (natural order) of one epoch, equal to the
// matching entries of calc_epoch_spectrum's db; bin k is written to dest[k * stride].
// For the DSA matrix, which shows only these bins: the dB of the others is never
// computed. Allocation-free once the calling thread has transformed an epoch of this
// size. Throws std::invalid_argument when count exceeds the
// non-negative bins (samples.size() / 2 + 1) or samples is empty.
void calc_epoch_db_bins(std::span<const double> samples, int count, double* dest, std::ptrdiff_t stride,
                        const SpectralEstimate& estimate = {});

// The power of bins 0 .. count - 1 (natural order) into power[0 .. count - 1]: |X_k|^2
// for the periodogram (so that its square root is calc_epoch_spectrum's magnitude to
// the last bit), the scaled taper average above for the multitaper. For the per-epoch
// trends, which sum powers. Throws as calc_epoch_db_bins.
void calc_epoch_power_bins(std::span<const double> samples, int count, double* power,
                           const SpectralEstimate& estimate = {});
