// DSADisplay::add_audio_to_animation: the sonified EEG laid under the silent video.
#include <algorithm>
#include <filesystem>
#include <limits>
#include <span>
#include <stdexcept>
#include <system_error>

#include "files/SonifiedSamples.h"
#include "files/WavWriter.h"
#include "media/AnimationFiles.h"
#include "media/Muxer.h"
#include "render/DSADisplay.h"

namespace fs = std::filesystem;

namespace
{
void remove_file(const fs::path& path)
{
    std::error_code ec;
    if (!fs::remove(path, ec) || ec)
        throw std::runtime_error("Unable to remove " + path.string() +
                                 (ec ? ": " + ec.message() : std::string(": no such file")));
}
} // namespace

void DSADisplay::add_audio_to_animation(double start_time_min, int64_t num_samples)
{
    external_broadcast("Generating Sonicated Audio", "info");
    if (!eegData) throw std::runtime_error("No recording is loaded: the sound track cannot be made.");
    const EEGArray& recording = *eegData;
    const int channel = processingSettings.channel_number;
    if (channel < 0 || channel >= static_cast<int>(recording.data.size()))
        throw std::runtime_error("The recording has no channel " + std::to_string(channel) +
                                 ": the sound track cannot be made.");
    const std::vector<double>& samples = recording.data[static_cast<std::size_t>(channel)];

    const int64_t audio_rate = sonified::audio_rate(recording.sampleRate, processingSettings.T_fast,
                                                    graphicsSettings.renderSettings.fps);
    if (audio_rate < 1 || audio_rate > std::numeric_limits<int>::max())
        throw std::runtime_error("Unusable sound sample rate of " + std::to_string(audio_rate) + " Hz");
    const int64_t start = sonified::start_sample(start_time_min, recording.sampleRate, num_samples);
    if (start >= static_cast<int64_t>(samples.size()))
        throw std::runtime_error("The start time is after the end of the recording: no sound to add.");

    const std::span<const double> stretch(samples.data() + start,
                                          samples.size() - static_cast<std::size_t>(start));
    const sonified::ScaledTrack track = sonified::scale_track(stretch);
    if (track.silent)
        external_broadcast(
            "The channel has no positive sample after the start time, so the sound track is silent.", "warn");
    write_wav_mono16(kTempAudioName, track.samples, static_cast<int>(audio_rate));

    const double duration_s =
        std::min(muxer::wav_duration_s(kTempAudioName), muxer::mp4_duration_s(kTempVideoName));
    external_broadcast("Attaching Audio to Video", "info");
    muxer::attach_audio(ffmpeg_location, kTempVideoName, kTempAudioName, duration_s, outputFileName);

    remove_file(kTempVideoName);
    remove_file(kTempAudioName);
}
