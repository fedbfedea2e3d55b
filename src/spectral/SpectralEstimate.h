#pragma once
#include <string>

// How an epoch's power per bin is estimated. The periodogram is the plain transform
// of the epoch (no window); the multitaper estimate averages the power of the epoch
// under K discrete prolate spheroidal (Slepian) tapers of time-half-bandwidth NW, which
// trades a resolution of about 2 NW / T_fast Hz for a K-fold lower variance.
enum class SpectralEstimator { periodogram, multitaper };

struct SpectralEstimate {
    SpectralEstimator estimator = SpectralEstimator::periodogram;
    double nw = 2.0;  // time-half-bandwidth product; the band is +-nw / T_fast Hz
    int tapers = 0;   // K; 0 takes the usual 2 NW - 1 (at least 1)

    bool is_multitaper() const { return estimator == SpectralEstimator::multitaper; }
    // K as used: tapers, or floor(2 nw) - 1 (at least 1) when tapers is 0.
    int taper_count() const;
};

// "periodogram" or "multitaper".
std::string estimator_name(SpectralEstimator estimator);
// The estimator for a name in any case; throws std::invalid_argument for another text.
SpectralEstimator estimator_from_name(const std::string& name);

// Why an epoch of num_samples samples cannot take this estimate, or an empty text:
// nw must be finite, above 0 and below num_samples / 2; tapers 0 or 1 to num_samples.
std::string spectral_estimate_refusal(const SpectralEstimate& estimate, long long num_samples);
