/*
 * Finds the stretches in which a channel stays within the threshold for long enough, and answers
 * what share of a trailing window they fill. add() tracks one open quiet run across blocks, and
 * close_run() either stores it as a stretch or drops it as too short. Stored stretches are in
 * order and do not overlap, so a running total and a binary search give the suppressed samples
 * before any position. A run still open at the end is counted only once it has been closed.
 */
#include "spectral/BurstSuppression.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

BurstSuppression::BurstSuppression(std::span<const double> samples_mV, double sampleRate,
                                   const BurstSuppressionCriteria& criteria)
{
    check_and_size(sampleRate, criteria);
    add(samples_mV);
    close_run(length_);
}

BurstSuppression::BurstSuppression(double sampleRate, const BurstSuppressionCriteria& criteria)
{
    check_and_size(sampleRate, criteria);
}

void BurstSuppression::check_and_size(double sampleRate, const BurstSuppressionCriteria& criteria)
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
    min_run_ =
        std::max<int64_t>(1, static_cast<int64_t>(std::ceil(criteria.min_duration_s * sampleRate - 1e-9)));
    threshold_mV_ = criteria.threshold_uV / 1000.0;
}

void BurstSuppression::close_run(int64_t end)
{
    if (run_start_ >= 0 && end - run_start_ >= min_run_) {
        // Must run before the two pushes, while back() still means the previous stretch. Stretches
        // [10, 30) and [50, 80) give totals 0 and 20.
        before_.push_back(before_.empty() ? 0 : before_.back() + (ends_.back() - starts_.back()));
        starts_.push_back(run_start_);
        ends_.push_back(end);
    }
    run_start_ = -1;
}

void BurstSuppression::add(std::span<const double> samples_mV)
{
    for (std::size_t j = 0; j < samples_mV.size(); ++j) {
        // Counted from the start of the channel, not of the block, so a quiet run can continue
        // from one block into the next.
        const int64_t i = length_ + static_cast<int64_t>(j);
        // A NaN sample compares false and so ends the run.
        const bool quiet = std::fabs(samples_mV[j]) <= threshold_mV_;
        if (quiet && run_start_ < 0) run_start_ = i;
        if (!quiet) close_run(i);
    }
    length_ += static_cast<int64_t>(samples_mV.size());
}

int64_t BurstSuppression::suppressed_before(int64_t x) const
{
    // The last stretch that starts before x.
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), x);
    if (it == starts_.begin()) return 0;
    const auto i = static_cast<std::size_t>(it - starts_.begin() - 1);
    // The min cuts off a stretch that reaches past x: with [10, 30) and [50, 80), x = 60 gives 20
    // + (60 - 50) = 30.
    return before_[i] + (std::min(ends_[i], x) - starts_[i]);
}

std::optional<double> BurstSuppression::ratio_percent(int64_t end) const
{
    if (end < window_ || end > length_) return std::nullopt;
    // A stretch that crosses the window's start counts with just the part inside, even if that
    // part is shorter than the minimum duration.
    const int64_t suppressed = suppressed_before(end) - suppressed_before(end - window_);
    return 100.0 * static_cast<double>(suppressed) / static_cast<double>(window_);
}
