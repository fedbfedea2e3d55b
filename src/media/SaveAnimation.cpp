#include "media/SaveAnimation.h"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "figure/FigureImage.h"
#include "media/AnimationFiles.h"
#include "media/FfmpegPipeSink.h"
#include "media/GIFSink.h"
#include "report/ConsoleProgressBar.h"
#include "report/ProgressSink.h"
#include "settings/FileEnding.h"

void save_animation(Animation& animation, const AnimationTarget& target, ProgressSink* progress,
                    const SoundStep& sound, const StatusBroadcast& report)
{
    const std::string file_ending = output_file_ending(target.outputFileName);
    if (file_ending != "gif" && file_ending != "mp4") {
        report("ERROR: " + file_ending + " is not a valid output file format for animations", "except");
        return;
    }
    if (!animation.figure || !animation.frame_step)
        throw std::runtime_error("save_animation needs a figure and a frame step");
    if (animation.total_frames < 1)
        throw std::runtime_error("An animation needs at least one frame, not " +
                                 std::to_string(animation.total_frames));

    report("Saving Initial Animation to " + target.outputFileName, "info");

    // A GIF never carries sound: the request is ignored and no temporary file is made.
    const bool with_sound = sound && file_ending == "mp4";
    const std::filesystem::path destination = with_sound ? kTempVideoName : target.outputFileName;

    const QSize pixels = figure_pixels(target.figure_size, target.dpi);
    if (pixels.width() < 1 || pixels.height() < 1 || target.fps < 1)
        throw std::runtime_error("Invalid frame size or frame rate for " + target.outputFileName);

    std::unique_ptr<FrameSink> sink;
    if (file_ending == "gif")
        sink = std::make_unique<GIFSink>(destination, std::string("Artist: ") + kAnimationArtist);
    else
        sink = std::make_unique<FfmpegPipeSink>(target.ffmpeg_location, destination, with_sound);

    const int64_t total_frames = animation.total_frames;
    std::optional<ConsoleProgressBar> console_bar;
    if (progress)
        progress->set_bar_max(total_frames);
    else
        console_bar.emplace("Saving video", total_frames, std::cerr);

    sink->begin(pixels.width(), pixels.height(), target.fps);
    for (int64_t i = 0; i < total_frames; ++i) {
        animation.frame_step(i);
        if (progress)
            progress->update_bar(i, total_frames);
        else
            console_bar->update(1);
        // A fresh image per frame: the sink may still be encoding the one before.
        sink->add_frame(render_figure(*animation.figure, pixels, target.dpi));
    }
    sink->finish();
    if (console_bar) console_bar->close();

    if (with_sound) sound();
    report("Complete", "success");
}
