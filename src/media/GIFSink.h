#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "files/AtomicOutput.h"
#include "media/BoundedQueue.h"
#include "media/FrameSink.h"

struct st_gif;

// Animated GIF written in process: each frame gets its own 256-colour palette from
// libimagequant and is LZW-encoded by cgif; the file loops forever. Frames are
// quantised by a few worker threads while the caller draws the next ones and are
// encoded strictly in order by one more thread; at most a handful of frames are in
// flight, whatever the length of the animation. Written to an AtomicOutput temporary
// name beside the destination, renamed over it by finish().
class GIFSink : public FrameSink {
public:
    // `comment`: stored as a GIF comment extension when not empty (the author string).
    explicit GIFSink(std::filesystem::path destination, std::string comment = {});
    ~GIFSink() override;

    void begin(int width, int height, int fps) override;
    void add_frame(const QImage& frame) override;
    void finish() override;

    // Delay of frame `index` in centiseconds. The rounding is carried over from frame
    // to frame, so the first n frames last round(n x 100 / fps) cs in total.
    static int frame_delay_cs(int64_t index, int fps);

private:
    struct Quantized {
        std::vector<uint8_t> palette;  // RGB triplets
        std::vector<uint8_t> indices;  // one palette index per pixel
    };
    struct Writer;  // the file behind cgif's write callback

    void quantizer_loop();
    void encoder_loop();
    void record_failure(const std::string& message);
    void throw_if_failed();
    void stop_threads() noexcept;

    std::filesystem::path destination_;
    std::string comment_;
    std::unique_ptr<AtomicOutput> output_;
    std::unique_ptr<Writer> writer_;
    st_gif* gif_ = nullptr;
    int width_ = 0, height_ = 0, fps_ = 0;

    // Frames to quantise, each in flight until it is encoded; sized by begin().
    std::optional<BoundedQueue<std::pair<int64_t, QImage>>> jobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int64_t, Quantized> done_;
    int64_t submitted_ = 0;  // frames handed in
    int64_t encoded_ = 0;    // frames given to cgif
    bool closing_ = false;   // no more frames will come
    bool aborting_ = false;
    bool failed_ = false;
    std::string failure_;
    std::vector<std::thread> quantizers_;
    std::thread encoder_;
    bool begun_ = false, finished_ = false;
};
