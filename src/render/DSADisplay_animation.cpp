// The renderer's animation saving and sound track: settings into the media layer's
// parameters.
#include <stdexcept>

#include "media/SaveAnimation.h"
#include "media/SonifiedVideo.h"
#include "render/DSADisplay.h"

void DSADisplay::save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                                double start_time_min, int64_t num_samples)
{
    const RenderSettings& render = graphicsSettings.renderSettings;
    const AnimationTarget target{outputFileName, ffmpeg_location, render.figure_size, render.dpi, render.fps};
    SoundStep sound;
    if (add_sound)
        sound = [this, start_time_min, num_samples] { add_audio_to_animation(start_time_min, num_samples); };
    ::save_animation(animation, target, tk_progress_bar, sound,
                     [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); });
}

void DSADisplay::add_audio_to_animation(double start_time_min, int64_t num_samples)
{
    const auto report = [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); };
    if (!eegData) {
        report("Generating Sonicated Audio", "info");
        throw std::runtime_error("No recording is loaded: the sound track cannot be made.");
    }
    const int channel = processingSettings.channel_number;
    if (channel < 0 || channel >= static_cast<int>(eegData->data.size())) {
        report("Generating Sonicated Audio", "info");
        throw std::runtime_error("The recording has no channel " + std::to_string(channel) +
                                 ": the sound track cannot be made.");
    }
    SoundTrackInput input;
    input.channel = eegData->data[static_cast<std::size_t>(channel)];
    input.sampleRate = eegData->sampleRate;
    input.T_fast = processingSettings.T_fast;
    input.fps = graphicsSettings.renderSettings.fps;
    input.start_time_min = start_time_min;
    input.num_samples = num_samples;
    input.ffmpeg_location = ffmpeg_location;
    input.outputFileName = outputFileName;
    ::add_audio_to_animation(input, report);
}
