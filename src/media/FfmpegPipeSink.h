#pragma once
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "files/AtomicOutput.h"
#include "media/BoundedQueue.h"
#include "media/FrameSink.h"

class FfmpegProcess;

// MP4 (H.264, yuv420p, BT.709, faststart) written by the ffmpeg program, fed raw
// frames on its standard input. A writer thread of this sink feeds the pipe (handing
// it the frame's pages with vmsplice rather than copying them), so the caller draws
// the next frame while ffmpeg takes the last one; at most a few frames wait in
// between, whatever the length of the video. ffmpeg writes to an AtomicOutput
// temporary file in its private folder, renamed over the destination by finish() once
// the file is a whole MP4 (MP4Check). SIGPIPE is blocked in the writer thread: ffmpeg
// dying mid-way is an error, never a kill.
class FfmpegPipeSink : public FrameSink {
public:
    // `ffmpeg_location` empty (no ffmpeg found): begin() throws a clear error.
    // `cut_friendly`: no B-frames, so frames are stored in display order and a later
    // stream copy cut at a time (the muxer's) falls exactly on a frame boundary.
    FfmpegPipeSink(std::string ffmpeg_location, std::filesystem::path destination, bool cut_friendly = false);
    ~FfmpegPipeSink() override;

    void begin(int width, int height, int fps) override;
    void add_frame(const QImage& frame) override;
    void finish() override;

    // Encoder arguments after "ffmpeg": raw bgr0 frames (QImage's RGB32) from `input`,
    // H.264 into `output` (both already ffmpeg path arguments). Shared with the
    // benchmark, which runs ffmpeg alone on the same frames.
    static std::vector<std::string> encoder_arguments(int width, int height, int fps,
                                                      const std::string& input, const std::string& output,
                                                      bool cut_friendly = false);
    // yuv420p needs even sizes: odd ones grow by one, repeating the last column/row.
    static int encoded_extent(int pixels) { return pixels + (pixels & 1); }

private:
    void writer_loop();
    void stop_writer() noexcept;
    [[noreturn]] void fail_from_encoder();

    std::string ffmpeg_;
    std::filesystem::path destination_;
    bool cut_friendly_;
    std::unique_ptr<AtomicOutput> output_;
    std::unique_ptr<FfmpegProcess> process_;
    int width_ = 0, height_ = 0;
    // Writer thread only: frame grown to even size; frames whose pages the pipe may
    // still hold (vmsplice), with the byte count sent up to their end.
    std::vector<unsigned char> padded_;
    bool use_vmsplice_ = true;
    std::deque<std::pair<QImage, uint64_t>> in_pipe_;
    uint64_t spliced_ = 0, pipe_capacity_ = 0;

    // Frames waiting for the writer thread; one more may be in the pipe. Enough to keep
    // ffmpeg busy while the next frame is drawn, small enough to keep memory flat.
    BoundedQueue<QImage> queue_{2};
    std::atomic<bool> writer_failed_ = false;
    int writer_errno_ = 0;  // written by the writer before writer_failed_
    std::thread writer_;
    bool finished_ = false;
};
