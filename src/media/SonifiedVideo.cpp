/*
 * Turns the recorded channel into a sound track and joins it to the silent video. The data goes
 * from read_channel through scaling into a WAV file, whose length and the video's then set the cut
 * for the muxer. The steps depend on each other's files, so their order is fixed, and a stop
 * request is looked for between them.
 */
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

void add_audio_to_animation(const SoundTrackInput& input, const StatusBroadcast& report)
{
    report("Generating Sonicated Audio", "info");
    const int64_t audio_rate = sonified::audio_rate(input.sampleRate, input.T_fast, input.fps);
    // The rate is held in 64 bits but the WAV writer takes an int; this range check keeps the
    // later cast from changing the value.
    if (audio_rate < 1 || audio_rate > std::numeric_limits<int>::max())
        throw std::runtime_error("Unusable sound sample rate of " + std::to_string(audio_rate) + " Hz");
    const int64_t start = sonified::start_sample(input.start_time_min, input.sampleRate, input.num_samples);
    const int64_t length = input.channel_length;
    // Also refuses a start equal to the length, which would leave no samples: with 1000 samples,
    // 999 is the last usable start.
    if (start >= length)
        throw std::runtime_error("The start time is after the end of the recording: no sound to add.");

    const sonified::ScaledTrack track = sonified::scale_track_in_blocks(
        start, length - start, input.read_channel, [&input] { throw_if_cancelled(input.progress); });
    if (track.silent)
        report("The channel has no positive sample after the start time, so the sound track is silent.",
               "warn");
    throw_if_cancelled(input.progress);
    write_wav_mono16(input.sound_track, track.samples, static_cast<int>(audio_rate));

    // Measured from the two finished files, so rounding in the audio rate or frame count is
    // included: 10.0 s of sound and 9.8 s of video give 9.8 s.
    const double duration_s =
        std::min(wav_duration_s(input.sound_track), muxer::mp4_duration_s(input.silent_video));
    throw_if_cancelled(input.progress);
    report("Attaching Audio to Video", "info");
    const ProgressSink* progress = input.progress;
    // Without a progress object an empty function is passed, the same as attach_audio's default
    // for no stop check.
    muxer::attach_audio(
        input.ffmpeg_location, input.silent_video, input.sound_track, duration_s, input.outputFileName,
        progress ? [progress] { return progress->cancel_requested(); } : std::function<bool()>{});
}
