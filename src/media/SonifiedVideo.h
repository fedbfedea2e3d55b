#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "report/StatusBroadcaster.h"

class ProgressSink;

// What the sound track is made from and where it goes.
struct SoundTrackInput {
    // The selected channel (mV) from the recording's start: its length, and samples
    // first .. first + out.size() - 1 of it into out.
    int64_t channel_length = 0;
    std::function<void(int64_t first, std::span<double> out)> read_channel;
    double sampleRate = 0;  // Hz
    double T_fast = 0;      // s, one epoch sounds during one frame
    int fps = 30;
    double start_time_min = 0;  // the animation's start
    int64_t num_samples = 0;    // samples per epoch
    std::string ffmpeg_location;
    std::string outputFileName;              // the final video
    std::filesystem::path silent_video;      // written by save_animation, in the run's private folder
    std::filesystem::path sound_track;       // where the WAV goes, in the same folder
    const ProgressSink* progress = nullptr;  // asked between the steps and during the mux
};

// Sonifies the channel from the start time into `sound_track`, lays it under the
// silent video into outputFileName (the shorter length wins). Reports "Generating
// Sonicated Audio" and "Attaching Audio to Video". Throws std::runtime_error when a
// step fails and OperationCancelled when `progress` asks for a stop; the caller's
// private folder removes both intermediate files however the step ends.
void add_audio_to_animation(const SoundTrackInput& input, const StatusBroadcast& report);
