#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The clinical burst suppression ratio: the share of a trailing window in which the
// EEG is suppressed, i.e. stays within +-threshold for at least a minimum time.
struct BurstSuppressionCriteria {
    double threshold_uV = 5.0;    // suppressed: |x| <= this, in microvolts
    double min_duration_s = 0.5;  // for at least this long without a break
    double window_s = 60.0;       // the trailing window each ratio covers
};

// The suppressed stretches of one channel, found once; the ratio of any window is then
// two binary searches. Samples in millivolts (the recording's unit).
class BurstSuppression {
public:
    // Throws std::invalid_argument for a rate or criteria that are not finite and
    // positive (the threshold may be 0).
    BurstSuppression(std::span<const double> samples_mV, double sampleRate,
                     const BurstSuppressionCriteria& criteria);
    // Built block by block, holding none of the samples: add() each block in order,
    // then finish(); ratio_percent is defined once finished. Throws as above.
    BurstSuppression(double sampleRate, const BurstSuppressionCriteria& criteria);
    // The next samples, after those added before.
    void add(std::span<const double> samples_mV);
    void finish() { close_run(length_); }

    // Percent (0 to 100) of the window_s seconds ending just before sample `end` that
    // lie in suppressed stretches; no value when the window would begin before the
    // recording (end below the window's length in samples) or lie past its end.
    std::optional<double> ratio_percent(int64_t end) const;

    int64_t window_samples() const { return window_; }
    int64_t length() const { return length_; }  // samples of the channel
    int64_t stretch_count() const { return static_cast<int64_t>(starts_.size()); }

private:
    // Suppressed samples before sample x.
    int64_t suppressed_before(int64_t x) const;

    void check_and_size(double sampleRate, const BurstSuppressionCriteria& criteria);
    void close_run(int64_t end);

    int64_t length_ = 0;
    int64_t min_run_ = 1;
    double threshold_mV_ = 0;
    int64_t run_start_ = -1;  // of the quiet run still open, -1 when none
    int64_t window_ = 0;
    std::vector<int64_t> starts_, ends_;  // stretch i covers [starts_[i], ends_[i])
    std::vector<int64_t> before_;         // suppressed samples in stretches 0 .. i-1
};
