#include "media/Muxer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "files/AtomicOutput.h"
#include "media/FfmpegProcess.h"
#include "media/MP4Check.h"

namespace fs = std::filesystem;

namespace muxer {

namespace {

uint64_t big_endian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Finds the box `type` among the boxes in [begin, end) of `in`; on success `in` is at
// the box's payload and `payload_end` is set.
bool find_box(std::ifstream& in, uint64_t begin, uint64_t end, const char* type, uint64_t& payload_end)
{
    uint64_t at = begin;
    while (at + 8 <= end) {
        in.seekg(static_cast<std::streamoff>(at));
        unsigned char header[16];
        if (!in.read(reinterpret_cast<char*>(header), 8)) return false;
        uint64_t size = big_endian(header, 4);
        uint64_t header_size = 8;
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) return false;
            size = big_endian(header + 8, 8);
            header_size = 16;
        } else if (size == 0) {
            size = end - at;  // runs to the end of its container
        }
        if (size < header_size || at + size > end) return false;
        if (std::equal(header + 4, header + 8, type)) {
            in.seekg(static_cast<std::streamoff>(at + header_size));
            payload_end = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

std::string seconds_text(double seconds)
{
    char text[32];
    // Whole microseconds, rounded down: a frame that starts exactly at the cut stays out.
    std::snprintf(text, sizeof text, "%.6f", std::floor(seconds * 1e6) / 1e6);
    return text;
}

}  // namespace

double mp4_duration_s(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!in || ec) throw std::runtime_error("Unable to read " + path.string());
    uint64_t moov_end = 0, mvhd_end = 0;
    if (!find_box(in, 0, size, "moov", moov_end))
        throw std::runtime_error("No MP4 movie in " + path.string());
    const uint64_t moov_payload = static_cast<uint64_t>(in.tellg());
    if (!find_box(in, moov_payload, moov_end, "mvhd", mvhd_end))
        throw std::runtime_error("No MP4 movie header in " + path.string());
    std::array<unsigned char, 32> h{};
    if (!in.read(reinterpret_cast<char*>(h.data()), 1))
        throw std::runtime_error("Truncated " + path.string());
    const int version = h[0];
    // version 0: flags 3, created 4, modified 4, timescale 4, duration 4;
    // version 1: flags 3, created 8, modified 8, timescale 4, duration 8.
    const int rest = version == 1 ? 3 + 8 + 8 + 4 + 8 : 3 + 4 + 4 + 4 + 4;
    if (!in.read(reinterpret_cast<char*>(h.data() + 1), rest))
        throw std::runtime_error("Truncated " + path.string());
    const unsigned char* p = h.data() + 4 + (version == 1 ? 16 : 8);
    const uint64_t timescale = big_endian(p, 4);
    const uint64_t duration = big_endian(p + 4, version == 1 ? 8 : 4);
    if (timescale == 0) throw std::runtime_error("Invalid MP4 movie header in " + path.string());
    return double(duration) / double(timescale);
}

void attach_audio(const std::string& ffmpeg_location, const fs::path& video, const fs::path& audio,
                  double duration_s, const fs::path& output, const std::function<bool()>& stop_requested)
{
    AtomicOutput out(output);
    ::close(out.release_fd());  // ffmpeg opens it itself, through the private folder
    // clang-format off
    const std::vector<std::string> args{
        "-hide_banner", "-nostats", "-loglevel", "error", "-y",
        "-i", FfmpegProcess::path_argument(video),
        "-i", FfmpegProcess::path_argument(audio),
        "-map", "0:v:0", "-map", "1:a:0",
        "-t", seconds_text(duration_s),
        "-c:v", "copy", "-c:a", "aac",
        "-movflags", "+faststart", "-f", "mp4", FfmpegProcess::path_argument(out.child_path()),
    };
    // clang-format on
    // Declared after `out`: on any way out, ffmpeg is killed and reaped before its
    // temporary file is removed.
    FfmpegProcess process(ffmpeg_location, args, FfmpegProcess::Input::Null);
    const int status = process.wait_unless(stop_requested);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(
            ffmpeg_failure_message("while attaching audio to " + output.string(), process, status));
    // ffmpeg exits 0 when only its trailer failed: commit only a whole file.
    if (const auto defect = mp4_defect(out.temp_path())) {
        std::string message = "Unable to write " + output.string() + ": the video is not whole, " + *defect;
        if (const std::string said = process.error_text(); !said.empty()) message += ". FFMPEG said: " + said;
        throw std::runtime_error(message);
    }
    out.commit();
}

}  // namespace muxer
