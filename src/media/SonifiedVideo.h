#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "report/StatusBroadcaster.h"

// What the sound track is made from and where it goes.
struct SoundTrackInput {
    std::span<const double> channel;  // the selected channel, mV, from the recording's start
    double sampleRate = 0;            // Hz
    double T_fast = 0;                // s, one epoch sounds during one frame
    int fps = 30;
    double start_time_min = 0;  // the animation's start
    int64_t num_samples = 0;    // samples per epoch
    std::string ffmpeg_location;
    std::string outputFileName;  // the final video
};

// Sonifies the channel from the start time into "temp_orvanta_auio.wav", lays it under
// the silent "temp_orvanta_video.mp4" into outputFileName (the shorter length wins),
// then removes both temporary files. Reports "Generating Sonicated Audio" and
// "Attaching Audio to Video". Throws std::runtime_error when a step fails; the
// temporary files made so far stay behind.
void add_audio_to_animation(const SoundTrackInput& input, const StatusBroadcast& report);
