#include "spectral/BurstSuppression.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

BurstSuppression::BurstSuppression(std::span<const double> samples_mV, double sampleRate,
                                   const BurstSuppressionCriteria& criteria)
    : length_(static_cast<int64_t>(samples_mV.size()))
{
    if (!std::isfinite(sampleRate) || !(sampleRate > 0) || !std::isfinite(criteria.threshold_uV) ||
        !(criteria.threshold_uV >= 0) || !std::isfinite(criteria.min_duration_s) ||
        !(criteria.min_duration_s > 0) || !std::isfinite(criteria.window_s) || !(criteria.window_s > 0))
        throw std::invalid_argument("Burst suppression needs a positive rate, duration and window and a "
                                    "threshold of at least 0 uV.");
    // Counts of samples held in int64: a longer window or duration could not be converted.
    constexpr double kMaxSamples = 4e18;
    if (!(criteria.window_s * sampleRate < kMaxSamples) ||
        !(criteria.min_duration_s * sampleRate < kMaxSamples))
        throw std::invalid_argument(
            "Burst suppression needs a window and a duration of fewer than 4e18 samples.");
    window_ = std::max<int64_t>(1, std::llround(criteria.window_s * sampleRate));
    // A stretch counts when it lasts at least min_duration_s: that many samples, rounded up.
    const int64_t min_run =
        std::max<int64_t>(1, static_cast<int64_t>(std::ceil(criteria.min_duration_s * sampleRate - 1e-9)));
    const double threshold_mV = criteria.threshold_uV / 1000.0;

    int64_t run_start = -1;
    const auto close_run = [&](int64_t end) {
        if (run_start >= 0 && end - run_start >= min_run) {
            before_.push_back(before_.empty() ? 0 : before_.back() + (ends_.back() - starts_.back()));
            starts_.push_back(run_start);
            ends_.push_back(end);
        }
        run_start = -1;
    };
    for (int64_t i = 0; i < length_; ++i) {
        const bool quiet = std::fabs(samples_mV[static_cast<std::size_t>(i)]) <= threshold_mV;
        if (quiet && run_start < 0) run_start = i;
        if (!quiet) close_run(i);
    }
    close_run(length_);
}

int64_t BurstSuppression::suppressed_before(int64_t x) const
{
    // The last stretch that starts before x.
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), x);
    if (it == starts_.begin()) return 0;
    const auto i = static_cast<std::size_t>(it - starts_.begin() - 1);
    return before_[i] + (std::min(ends_[i], x) - starts_[i]);
}

std::optional<double> BurstSuppression::ratio_percent(int64_t end) const
{
    if (end < window_ || end > length_) return std::nullopt;
    const int64_t suppressed = suppressed_before(end) - suppressed_before(end - window_);
    return 100.0 * static_cast<double>(suppressed) / static_cast<double>(window_);
}
