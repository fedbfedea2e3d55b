/*
 * Renders an animation frame by frame into a GIF or MP4 sink and then runs the optional sound
 * step. The target and animation are checked before any folder or sink is made. Without sound the
 * sink writes straight to the user's file; with sound it writes a silent video into a private
 * folder, and the sound step makes the final file from it. Cancellation leaves by exception, so
 * cleanup rests on the destructors of the sink and the folder.
 */
#include "media/SaveAnimation.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "figure/FigureImage.h"
#include "files/PrivateFolder.h"
#include "media/AnimationFiles.h"
#include "media/FfmpegPipeSink.h"
#include "media/GIFSink.h"
#include "report/ConsoleProgressBar.h"
#include "report/ProgressSink.h"
#include "settings/FileEnding.h"

void save_animation(Animation& animation, const AnimationTarget& target, ProgressSink* progress,
                    const SoundStep& sound, const StatusBroadcast& report)
{
    // An unsupported ending is reported and returns normally, unlike the later checks, which
    // throw; a caller can't tell it from success by the absence of an exception.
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

    const QSize pixels = figure_pixels(target.figure_size, target.dpi);
    if (pixels.width() < 1 || pixels.height() < 1 || target.fps < 1)
        throw std::runtime_error("Invalid frame size or frame rate for " + target.outputFileName);

    // Declared before the sink: on any way out the sink stops ffmpeg and removes its
    // file first, then the folder goes with whatever is left in it.
    std::unique_ptr<PrivateFolder> run_folder;
    std::filesystem::path destination = target.outputFileName;
    if (with_sound) {
        const std::filesystem::path output(target.outputFileName);
        try {
            run_folder = std::make_unique<PrivateFolder>(output.parent_path(), output.stem().string());
        } catch (const std::system_error& e) {
            // Rethrown so that the message names the file the user chose and not the private
            // folder.
            throw std::runtime_error("Unable to write " + target.outputFileName + ": " +
                                     std::strerror(e.code().value()));
        }
        // From here on the user's file is left to the sound step; the sink sees only the temporary
        // name.
        destination = *run_folder / kTempVideoName;
    }

    std::unique_ptr<FrameSink> sink;
    if (file_ending == "gif")
        sink = std::make_unique<GIFSink>(destination, std::string("Artist: ") + kAnimationArtist);
    else
        sink = std::make_unique<FfmpegPipeSink>(target.ffmpeg_location, destination, with_sound);

    const int64_t total_frames = animation.total_frames;
    // Holds a bar exactly when progress is null, which the dereference in the frame loop relies
    // on.
    std::optional<ConsoleProgressBar> console_bar;
    if (progress)
        progress->set_bar_max(total_frames);
    else
        console_bar.emplace("Saving video", total_frames, std::cerr);

    // Set before begin, so that the sink can already ask for a stop while it waits on its encoder.
    // Without a progress object there is nothing to ask, and the run can't be cancelled.
    if (progress) sink->stop_when([progress] { return progress->cancel_requested(); });
    throw_if_cancelled(progress);
    sink->begin(pixels.width(), pixels.height(), target.fps);
    for (int64_t i = 0; i < total_frames; ++i) {
        throw_if_cancelled(progress);
        // The step must come before the rendering, since it changes the figure that render_figure
        // then draws. The progress call below passes the zero-based index, so 100 frames report 0
        // to 99.
        animation.frame_step(i);
        if (progress)
            progress->update_bar(i, total_frames);
        else
            console_bar->update(1);
        // A fresh image per frame: the sink may still be encoding the one before.
        sink->add_frame(render_figure(*animation.figure, pixels, target.dpi));
    }
    // The sound step reads the silent video, so the sink has to complete the file before that step
    // starts.
    sink->finish();
    if (console_bar) console_bar->close();

    if (with_sound) {
        throw_if_cancelled(progress);
        sound(SoundFiles{destination, *run_folder / kTempAudioName});
    }
    report("Complete", "success");
}
