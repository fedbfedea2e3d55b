#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QImage>

#include "files/AtomicOutput.h"
#include "media/FrameSink.h"

class FfmpegProcess;

// MP4 (H.264, yuv420p, faststart) written by the ffmpeg program, fed raw frames on
// its standard input. A writer thread of this sink feeds the pipe, so the caller
// renders the next frame while ffmpeg takes the last one; at most a few frames wait
// in between, whatever the length of the video. ffmpeg writes to an AtomicOutput
// temporary name beside the destination, renamed over it by finish().
class FfmpegPipeSink : public FrameSink
{
  public:
    // `ffmpeg_location` empty (no ffmpeg found): begin() throws a clear error.
    // `cut_friendly`: no B-frames, so frames are stored in display order and a later
    // stream copy cut at a time (the muxer's) falls exactly on a frame boundary.
    FfmpegPipeSink(std::string ffmpeg_location, std::filesystem::path destination, bool cut_friendly = false);
    ~FfmpegPipeSink() override;

    void begin(int width, int height, int fps) override;
    void add_frame(const QImage& frame) override;
    void finish() override;

    // Encoder arguments after "ffmpeg": raw frames of `pixel_format` from `input`,
    // H.264 into `output` (both already ffmpeg path arguments). Shared with the
    // benchmark, which runs ffmpeg alone on the same frames.
    static std::vector<std::string> encoder_arguments(int width, int height, int fps,
                                                      const std::string& input, const std::string& output,
                                                      bool cut_friendly = false);
    // yuv420p needs even sizes: odd ones grow by one, repeating the last column/row.
    static int encoded_extent(int pixels) { return pixels + (pixels & 1); }

  private:
    void writer_loop();
    void write_frame(const QImage& frame);
    void stop_writer() noexcept;
    [[noreturn]] void fail_from_encoder();

    std::string ffmpeg_;
    std::filesystem::path destination_;
    bool cut_friendly_;
    std::unique_ptr<AtomicOutput> output_;
    std::unique_ptr<FfmpegProcess> process_;
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> padded_; // writer thread only: frame grown to even size

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QImage> queue_;
    bool closing_ = false; // no more frames: the writer drains and stops
    bool writer_failed_ = false;
    int writer_errno_ = 0;
    std::thread writer_;
    bool finished_ = false;
};
