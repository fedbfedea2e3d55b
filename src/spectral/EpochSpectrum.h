#pragma once
#include <cstddef>
#include <span>
#include <vector>

// Spectrum of one epoch: the magnitudes of the unnormalised forward DFT (no window,
// mean kept) in centred order, and their values in dB (exact zeros read as 1e-100,
// so -2000 dB). 0 dB is a transform magnitude of 1 in millivolt units.
struct EpochSpectrum {
    std::vector<double> magnitudes;  // centred order, before the zero replacement
    std::vector<double> db;          // centred order
};

EpochSpectrum calc_epoch_spectrum(std::span<const double> samples);

// Same, into caller-owned buffers (resized to samples.size()); no allocation once
// they have the size. The hot path of the DSA matrix and the animation.
void calc_epoch_spectrum(std::span<const double> samples, EpochSpectrum& out);

// The dB values of bins 0 .. count - 1 (natural order) of one epoch, equal to the
// matching entries of calc_epoch_spectrum's db; bin k is written to dest[k * stride].
// For the DSA matrix, which shows only these bins: the dB of the others is never
// computed. Allocation-free once the calling thread has transformed an epoch of this
// size. Throws std::invalid_argument when count exceeds the
// non-negative bins (samples.size() / 2 + 1) or samples is empty.
void calc_epoch_db_bins(std::span<const double> samples, int count, double* dest, std::ptrdiff_t stride);
