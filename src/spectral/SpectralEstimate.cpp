/*
 * Interprets the settings of a spectral estimate: the number of tapers in use, its name to and
 * from text, and whether an epoch length can carry it. A periodogram is never refused, whatever nw
 * and tapers hold.
 */
#include "spectral/SpectralEstimate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

int SpectralEstimate::taper_count() const
{
    if (tapers > 0) return tapers;
    // 2 NW - 1 tapers have concentrations near 1; floor keeps a fractional NW safe.
    if (!(nw > 0) || !std::isfinite(nw)) return 1;
    // The cap comes before the cast so that a huge nw still fits an int. nw 2.5 gives 5 - 1 = 4;
    // nw 0.5 gives 0, raised to 1.
    return std::max(1, static_cast<int>(std::min(std::floor(2 * nw), 1e9)) - 1);
}

std::string estimator_name(SpectralEstimator estimator)
{
    return estimator == SpectralEstimator::multitaper ? "multitaper" : "periodogram";
}

SpectralEstimator estimator_from_name(const std::string& name)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (key == "periodogram") return SpectralEstimator::periodogram;
    if (key == "multitaper") return SpectralEstimator::multitaper;
    throw std::invalid_argument("Unknown spectral estimate '" + name + "': use periodogram or multitaper.");
}

std::string spectral_estimate_refusal(const SpectralEstimate& estimate, long long num_samples)
{
    if (!estimate.is_multitaper()) return {};
    std::ostringstream why;
    // Dividing by 2.0 keeps the half of an odd length: 5 samples accept any nw below 2.5, not
    // below 2.
    if (!std::isfinite(estimate.nw) || !(estimate.nw > 0) || !(estimate.nw < num_samples / 2.0)) {
        why << "The multitaper NW must be above 0 and below half the epoch's " << num_samples
            << " samples, not " << estimate.nw << ".";
    } else if (estimate.tapers < 0 || estimate.tapers > num_samples) {
        why << "The multitaper needs 1 to " << num_samples << " tapers for an epoch of " << num_samples
            << " samples, not " << estimate.tapers << ".";
    }
    return why.str();
}
