// DSADisplay::save_animation: the one way an animation becomes a GIF or MP4 file.
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "media/Animation.h"
#include "media/AnimationFiles.h"
#include "media/FfmpegPipeSink.h"
#include "media/GifSink.h"
#include "render/DSADisplay.h"
#include "render/FigureImage.h"
#include "report/ConsoleProgressBar.h"
#include "report/ProgressSink.h"

void DSADisplay::save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                                double start_time_min, int64_t num_samples)
{
    const std::string file_ending = get_ouput_file_ending();
    if (file_ending != "gif" && file_ending != "mp4") {
        external_broadcast("ERROR: " + file_ending + " is not a valid output file format for animations",
                           "except");
        return;
    }
    if (!animation.figure || !animation.frame_step)
        throw std::runtime_error("save_animation needs a figure and a frame step");
    if (animation.total_frames < 1)
        throw std::runtime_error("An animation needs at least one frame, not " +
                                    std::to_string(animation.total_frames));

    external_broadcast("Saving Initial Animation to " + outputFileName, "info");

    // A GIF never carries sound: the request is ignored and no temporary file is made.
    const bool with_sound = add_sound && file_ending == "mp4";
    const std::filesystem::path destination = with_sound ? kTempVideoName : outputFileName;

    const RenderSettings& render = graphicsSettings.renderSettings;
    const int dpi = render.dpi;
    const int fps = render.fps;
    const QSize pixels(static_cast<int>(std::lround(render.figure_size.width * dpi)),
                       static_cast<int>(std::lround(render.figure_size.height * dpi)));
    if (pixels.width() < 1 || pixels.height() < 1 || fps < 1)
        throw std::runtime_error("Invalid frame size or frame rate for " + outputFileName);

    std::unique_ptr<FrameSink> sink;
    if (file_ending == "gif")
        sink = std::make_unique<GifSink>(destination, std::string("Artist: ") + kAnimationArtist);
    else
        sink = std::make_unique<FfmpegPipeSink>(ffmpeg_location, destination, with_sound);

    const int64_t total_frames = animation.total_frames;
    std::optional<ConsoleProgressBar> console_bar;
    if (tk_progress_bar)
        tk_progress_bar->set_bar_max(total_frames);
    else
        console_bar.emplace("Saving video", total_frames, std::cerr);

    sink->begin(pixels.width(), pixels.height(), fps);
    for (int64_t i = 0; i < total_frames; ++i) {
        animation.frame_step(i);
        if (tk_progress_bar)
            tk_progress_bar->update_bar(i, total_frames);
        else
            console_bar->update(1);
        // A fresh image per frame: the sink may still be encoding the one before.
        sink->add_frame(render_figure(*animation.figure, pixels, dpi));
    }
    sink->finish();
    if (console_bar) console_bar->close();

    if (with_sound) add_audio_to_animation(start_time_min, num_samples);
    external_broadcast("Complete", "success");
}
