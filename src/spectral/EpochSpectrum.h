#pragma once
#include <span>
#include <vector>

// Spectrum of one epoch: the magnitudes of the unnormalised forward DFT (no window,
// mean kept) in centred order, and their values in dB (exact zeros read as 1e-100,
// so -2000 dB). 0 dB is a transform magnitude of 1 in millivolt units.
struct EpochSpectrum {
    std::vector<double> magnitudes;   // centred order, before the zero replacement
    std::vector<double> db;           // centred order
};

EpochSpectrum calc_epoch_spectrum(std::span<const double> samples);

// Same, into caller-owned buffers (resized to samples.size()); no allocation once
// they have the size. The hot path of the DSA matrix and the animation.
void calc_epoch_spectrum(std::span<const double> samples, EpochSpectrum& out);
