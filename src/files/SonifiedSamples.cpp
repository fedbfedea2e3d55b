#include "files/SonifiedSamples.h"

#include <algorithm>
#include <cmath>

namespace sonified {

int64_t audio_rate(double sample_rate_hz, double T_fast_s, int fps)
{
    return static_cast<int64_t>(std::trunc(sample_rate_hz * T_fast_s * fps));
}

int64_t start_sample(double start_time_min, double sample_rate_hz, int64_t num_samples)
{
    if (num_samples <= 0 || !(start_time_min > 0)) return 0;
    const double epoch = std::floor(start_time_min * 60 * sample_rate_hz / double(num_samples));
    return static_cast<int64_t>(epoch) * num_samples;
}

std::optional<double> signed_maximum(std::span<const double> samples)
{
    if (samples.empty()) return std::nullopt;
    return *std::max_element(samples.begin(), samples.end());
}

int16_t scale_sample(double sample, double maximum)
{
    const double scaled = sample / maximum * 32768.0;
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int16_t>(std::trunc(scaled));
}

ScaledTrack scale_track(std::span<const double> samples)
{
    ScaledTrack track;
    track.samples.resize(samples.size(), 0);
    const auto maximum = signed_maximum(samples);
    if (!maximum || !(*maximum > 0)) {
        track.silent = true;
        return track;
    }
    std::transform(samples.begin(), samples.end(), track.samples.begin(),
                   [m = *maximum](double s) { return scale_sample(s, m); });
    return track;
}

}  // namespace sonified
