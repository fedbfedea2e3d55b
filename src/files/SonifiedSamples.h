#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The sample math of the sonified sound track: EEG samples (mV) played back so fast
// that one epoch sounds during one video frame.
namespace sonified {

// sampleRate x T_fast x fps, truncated to whole samples per second.
int64_t audio_rate(double sample_rate_hz, double T_fast_s, int fps);

// First sample of the epoch holding the start time:
// floor(start_time_min x 60 x sampleRate / num_samples) x num_samples. Start times
// before the recording count as 0, like the animation's own first epoch.
int64_t start_sample(double start_time_min, double sample_rate_hz, int64_t num_samples);

// The largest value (signed, not the largest magnitude); none for an empty stretch.
std::optional<double> signed_maximum(std::span<const double> samples);

// sample / maximum x 32768, truncated toward zero, saturated to -32768..32767.
// `maximum` must be positive.
int16_t scale_sample(double sample, double maximum);

// The whole stretch scaled by its signed maximum. When that maximum is zero or
// negative there is no scale that keeps the waveform (the formula would divide by
// zero or turn it upside down and clip it), so the track is silence of the same
// length and `silent` is set, for the caller to warn.
struct ScaledTrack {
    std::vector<int16_t> samples;
    bool silent = false;
};
ScaledTrack scale_track(std::span<const double> samples);

// The same track of samples first .. first + count - 1 of a channel that `read` gives
// a block at a time (read(at, out) fills out with samples at .. at + out.size() - 1),
// in two passes (the maximum, then the scaling), so that only the 16-bit track is held
// whole. `between_blocks`, when given, is called before each block (to stop by
// throwing).
inline constexpr int64_t kTrackBlockSamples = int64_t{1} << 16;
ScaledTrack scale_track_in_blocks(int64_t first, int64_t count,
                                  const std::function<void(int64_t at, std::span<double> out)>& read,
                                  const std::function<void()>& between_blocks = {});

}  // namespace sonified
