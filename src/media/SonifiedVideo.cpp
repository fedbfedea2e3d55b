#include "media/SonifiedVideo.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "files/SonifiedSamples.h"
#include "files/WAVFile.h"
#include "media/Muxer.h"
#include "report/ProgressSink.h"

namespace {
// scale_track of samples first .. first + count - 1, read in blocks: one pass for the
// maximum, one to scale, so that only the 16-bit track is held whole.
sonified::ScaledTrack scaled_stretch(const SoundTrackInput& input, int64_t first, int64_t count)
{
    constexpr int64_t kBlock = int64_t{1} << 16;
    std::vector<double> block;
    const auto each_block = [&](const auto& take) {
        for (int64_t done = 0; done < count; done += kBlock) {
            throw_if_cancelled(input.progress);
            block.resize(static_cast<std::size_t>(std::min(kBlock, count - done)));
            input.read_channel(first + done, block);
            take(done);
        }
    };
    std::optional<double> maximum;
    each_block([&](int64_t) {
        const auto m = sonified::signed_maximum(block);
        if (!maximum || *m > *maximum) maximum = m;
    });
    sonified::ScaledTrack track;
    track.samples.resize(static_cast<std::size_t>(count), 0);
    if (!maximum || !(*maximum > 0)) {
        track.silent = true;
        return track;
    }
    each_block([&](int64_t done) {
        std::transform(block.begin(), block.end(), track.samples.begin() + done,
                       [m = *maximum](double s) { return sonified::scale_sample(s, m); });
    });
    return track;
}
}  // namespace

void add_audio_to_animation(const SoundTrackInput& input, const StatusBroadcast& report)
{
    report("Generating Sonicated Audio", "info");
    const int64_t audio_rate = sonified::audio_rate(input.sampleRate, input.T_fast, input.fps);
    if (audio_rate < 1 || audio_rate > std::numeric_limits<int>::max())
        throw std::runtime_error("Unusable sound sample rate of " + std::to_string(audio_rate) + " Hz");
    const int64_t start = sonified::start_sample(input.start_time_min, input.sampleRate, input.num_samples);
    const int64_t length = input.channel_length;
    if (start >= length)
        throw std::runtime_error("The start time is after the end of the recording: no sound to add.");

    const sonified::ScaledTrack track = scaled_stretch(input, start, length - start);
    if (track.silent)
        report("The channel has no positive sample after the start time, so the sound track is silent.",
               "warn");
    throw_if_cancelled(input.progress);
    write_wav_mono16(input.sound_track, track.samples, static_cast<int>(audio_rate));

    const double duration_s =
        std::min(wav_duration_s(input.sound_track), muxer::mp4_duration_s(input.silent_video));
    throw_if_cancelled(input.progress);
    report("Attaching Audio to Video", "info");
    const ProgressSink* progress = input.progress;
    muxer::attach_audio(
        input.ffmpeg_location, input.silent_video, input.sound_track, duration_s, input.outputFileName,
        progress ? [progress] { return progress->cancel_requested(); } : std::function<bool()>{});
}
