/*
 * Turns recorded samples into a 16-bit track and works out its playback rate and starting point.
 * scale_track feeds a span to scale_track_in_blocks, which reads the stretch once for
 * signed_maximum and again for scale_sample, reusing one block buffer.
 */
#include "files/SonifiedSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sonified {

int64_t audio_rate(double sample_rate_hz, double T_fast_s, int fps)
{
    return static_cast<int64_t>(std::trunc(sample_rate_hz * T_fast_s * fps));
}

int64_t start_sample(double start_time_min, double sample_rate_hz, int64_t num_samples)
{
    // The negated test also sends NaN to 0.
    if (num_samples <= 0 || !(start_time_min > 0)) return 0;
    // 1 minute at 256 Hz is sample 15360; with epochs of 1000 samples that is epoch 15, starting
    // at 15000.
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
    // The maximum itself scales to 32768 and is held at 32767. Saturating comes before the cast,
    // which is undefined for values outside int16_t.
    const double scaled = sample / maximum * 32768.0;
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int16_t>(std::trunc(scaled));
}

ScaledTrack scale_track(std::span<const double> samples)
{
    return scale_track_in_blocks(0, static_cast<int64_t>(samples.size()),
                                 [samples](int64_t at, std::span<double> out) {
                                     std::copy_n(samples.begin() + at, out.size(), out.begin());
                                 });
}

ScaledTrack scale_track_in_blocks(int64_t first, int64_t count,
                                  const std::function<void(int64_t, std::span<double>)>& read,
                                  const std::function<void()>& between_blocks)
{
    std::vector<double> block;
    const auto each_block = [&](const auto& take) {
        // 150000 samples make blocks of 65536, 65536 and 18928. A count of zero or less reads
        // nothing and ends as an empty silent track.
        for (int64_t done = 0; done < count; done += kTrackBlockSamples) {
            if (between_blocks) between_blocks();
            block.resize(static_cast<size_t>(std::min(kTrackBlockSamples, count - done)));
            read(first + done, block);
            take(done);
        }
    };
    // The first largest value of all, as over the whole stretch at once.
    std::optional<double> maximum;
    each_block([&](int64_t) {
        const auto m = signed_maximum(block);
        if (!maximum || *m > *maximum) maximum = m;
    });
    ScaledTrack track;
    track.samples.resize(static_cast<size_t>(std::max<int64_t>(count, 0)), 0);
    if (!maximum || !(*maximum > 0)) {
        track.silent = true;
        return track;
    }
    // `read` is called again for the same positions and must give the same samples, or the maximum
    // no longer fits them.
    each_block([&](int64_t done) {
        std::transform(block.begin(), block.end(), track.samples.begin() + done,
                       [m = *maximum](double s) { return scale_sample(s, m); });
    });
    return track;
}

}  // namespace sonified
