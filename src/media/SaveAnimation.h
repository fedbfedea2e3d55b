#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "media/Animation.h"
#include "report/StatusBroadcaster.h"
#include "settings/GraphicsSettings.h"

class ProgressSink;

// Where and how an animation is written.
struct AnimationTarget {
    std::string outputFileName;   // the user's file; its lower-cased ending picks the writer
    std::string ffmpeg_location;  // the ffmpeg found at start-up; empty when none
    FigureSize figure_size;       // inches; frames measure figure_size x dpi pixels
    int dpi = 100;
    int fps = 30;
};

// The sound step's files, both in the run's private folder: the silent video that
// save_animation wrote (kTempVideoName) and the name for the track (kTempAudioName).
struct SoundFiles {
    std::filesystem::path silent_video;
    std::filesystem::path sound_track;
};

// Lays the sound track under the silent video into the target file.
using SoundStep = std::function<void(const SoundFiles&)>;

// Writes a built animation as GIF or MP4 by the target's ending: reports "Saving
// Initial Animation to {outputFileName}", applies the frame step once per frame and
// streams each rendered frame to the writer, with progress to `progress` (set_bar_max,
// then update_bar per frame) or, without one, a console bar "Saving video" on stderr.
// With `sound` (MP4 only; ignored for GIF) the frames go to kTempVideoName in a
// private folder made beside the output and the sound step follows. Ends with
// "Complete". Another ending is reported at level "except" and nothing is written.
// `progress->cancel_requested()` is asked before every frame, while the encoder is
// behind and between the steps: a yes throws OperationCancelled. On that or any other
// exception (writer failures throw std::runtime_error) ffmpeg is killed and reaped,
// every temporary file and folder is removed and an earlier output stays as it was.
void save_animation(Animation& animation, const AnimationTarget& target, ProgressSink* progress,
                    const SoundStep& sound, const StatusBroadcast& report);
