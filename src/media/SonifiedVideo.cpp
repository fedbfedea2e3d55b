#include "media/SonifiedVideo.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "files/SonifiedSamples.h"
#include "files/WAVFile.h"
#include "media/AnimationFiles.h"
#include "media/Muxer.h"

namespace fs = std::filesystem;

namespace {
void remove_file(const fs::path& path)
{
    std::error_code ec;
    if (!fs::remove(path, ec) || ec)
        throw std::runtime_error("Unable to remove " + path.string() +
                                 (ec ? ": " + ec.message() : std::string(": no such file")));
}
}  // namespace

void add_audio_to_animation(const SoundTrackInput& input, const StatusBroadcast& report)
{
    report("Generating Sonicated Audio", "info");
    const int64_t audio_rate = sonified::audio_rate(input.sampleRate, input.T_fast, input.fps);
    if (audio_rate < 1 || audio_rate > std::numeric_limits<int>::max())
        throw std::runtime_error("Unusable sound sample rate of " + std::to_string(audio_rate) + " Hz");
    const int64_t start = sonified::start_sample(input.start_time_min, input.sampleRate, input.num_samples);
    if (start >= static_cast<int64_t>(input.channel.size()))
        throw std::runtime_error("The start time is after the end of the recording: no sound to add.");

    const std::span<const double> stretch = input.channel.subspan(static_cast<std::size_t>(start));
    const sonified::ScaledTrack track = sonified::scale_track(stretch);
    if (track.silent)
        report("The channel has no positive sample after the start time, so the sound track is silent.",
               "warn");
    write_wav_mono16(kTempAudioName, track.samples, static_cast<int>(audio_rate));

    const double duration_s = std::min(wav_duration_s(kTempAudioName), muxer::mp4_duration_s(kTempVideoName));
    report("Attaching Audio to Video", "info");
    muxer::attach_audio(input.ffmpeg_location, kTempVideoName, kTempAudioName, duration_s,
                        input.outputFileName);

    remove_file(kTempVideoName);
    remove_file(kTempAudioName);
}
