#pragma once
// What the animation benchmarks share: the ffmpeg they time against, a progress sink
// that does nothing, and ffmpeg alone encoding raw frames with our encoder's arguments.
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "media/FfmpegDiscovery.h"
#include "media/FfmpegPipeSink.h"
#include "media/FfmpegProcess.h"
#include "report/ProgressSink.h"

inline std::string ffmpeg_on_path()
{
    const auto found = find_on_search_path(FfmpegSearchEnvironment::from_process(), "ffmpeg");
    return found ? found->string() : std::string();
}

class NoProgress : public ProgressSink {
public:
    void set_bar_max(int64_t) override {}
    void update_bar(int64_t, int64_t) override {}
};

// Encodes `raw` (RGB32 frames of width x height) into `out` as the MP4 writer would;
// empty on success, else ffmpeg's error text.
inline std::string encode_raw_alone(const std::string& ffmpeg, const std::filesystem::path& raw, int width,
                                    int height, int fps, const std::filesystem::path& out)
{
    const auto args = FfmpegPipeSink::encoder_arguments(width, height, fps, FfmpegProcess::path_argument(raw),
                                                        FfmpegProcess::path_argument(out));
    FfmpegProcess process(ffmpeg, args, FfmpegProcess::Input::Null);
    const int status = process.wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    const std::string error = process.error_text();
    return error.empty() ? "ffmpeg failed" : error;
}
