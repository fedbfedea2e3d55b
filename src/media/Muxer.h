#pragma once
#include <filesystem>
#include <functional>
#include <string>

// The audio/video muxer of the sonified video, driven by the ffmpeg found at start-up.
// Durations are read here (ffprobe need not be installed beside ffmpeg).
namespace muxer {

// Presentation length of an MP4 file in seconds, from its movie header ('mvhd').
// Throws std::runtime_error when the file cannot be read or holds no movie header.
double mp4_duration_s(const std::filesystem::path& path);

// Writes `output` (MP4, through an AtomicOutput temporary file, committed only when it
// is a whole MP4): the video stream of `video` copied as it is and the sound of
// `audio` encoded as AAC, both cut to `duration_s`. The cut of a copied video falls
// on a frame boundary when the video has no B-frames (FfmpegPipeSink's cut_friendly).
// Throws std::runtime_error with ffmpeg's own message when it fails, and
// OperationCancelled (ffmpeg killed, nothing written) when `stop_requested` says yes.
void attach_audio(const std::string& ffmpeg_location, const std::filesystem::path& video,
                  const std::filesystem::path& audio, double duration_s, const std::filesystem::path& output,
                  const std::function<bool()>& stop_requested = {});

}  // namespace muxer
