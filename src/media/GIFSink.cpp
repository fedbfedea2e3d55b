/*
 * Turns frames into a GIF through a pipeline of threads. add_frame() numbers each image and queues
 * it in jobs_; the quantizer threads reduce it to a palette and indices and leave the result in
 * done_ under its number; the encoder thread takes the numbers in order and passes them to cgif,
 * whose bytes go through Writer. mutex_ guards done_, the counters and the flags shared by these
 * threads, and changed_ announces their changes. finish() drains the pipeline, adds the comment
 * and commits, while the destructor of an unfinished sink aborts the threads before it frees what
 * they use.
 */
#include "media/GIFSink.h"

#include "media/PaletteMap.h"
#include "report/ProgressSink.h"

#include <cgif.h>
#include <libimagequant.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Quantising a 720p frame takes longer than drawing a plain one; a few threads keep
// pace with the caller without taking the whole machine.
unsigned quantizer_count()
{
    // hardware_concurrency() may return 0 when the count is unknown. One core gives 1 / 2 = 0,
    // raised to 1 thread; 6 cores give 3, and 16 give 8, cut to 4.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1u, 4u);
}

// These three guards free the libimagequant objects on every way out of quantizer_loop(),
// including its early returns.
struct LiqAttr {
    liq_attr* attr = liq_attr_create();
    ~LiqAttr()
    {
        if (attr) liq_attr_destroy(attr);
    }
};
struct LiqImage {
    liq_image* image = nullptr;
    ~LiqImage()
    {
        if (image) liq_image_destroy(image);
    }
};
struct LiqResult {
    liq_result* result = nullptr;
    ~LiqResult()
    {
        if (result) liq_result_destroy(result);
    }
};

}  // namespace

// cgif's output goes through here. The last byte of the stream is held back: cgif
// ends with the GIF trailer, and the comment extension must come before it.
struct GIFSink::Writer {
    std::FILE* file = nullptr;
    // The first errno seen. Once it is set, put() refuses further writes, so callers may skip its
    // result and look here at the end.
    int error = 0;
    bool holding = false;
    uint8_t held = 0;

    static int write(void* context, const uint8_t* data, const size_t size)
    {
        auto* self = static_cast<Writer*>(context);
        if (size == 0) return 0;
        // The byte held from the previous call turned out not to be the last, so it goes out
        // first. A call with 5 bytes then writes 4 and holds the fifth.
        if (self->holding && !self->put(&self->held, 1)) return -1;
        if (size > 1 && !self->put(data, size - 1)) return -1;
        self->held = data[size - 1];
        self->holding = true;
        return 0;
    }
    bool put(const uint8_t* data, std::size_t size)
    {
        if (error) return false;
        if (std::fwrite(data, 1, size, file) != size) {
            // errno may be 0 after a short write; EIO keeps the error from looking like success.
            error = errno ? errno : EIO;
            return false;
        }
        return true;
    }
    ~Writer()
    {
        if (file) std::fclose(file);
    }
};

GIFSink::GIFSink(std::filesystem::path destination, std::string comment)
    : destination_(std::move(destination)), comment_(std::move(comment))
{
}

GIFSink::~GIFSink()
{
    if (finished_) return;
    {
        // Both flags are set under the lock so that the encoder cannot miss them between testing
        // its condition and going to sleep.
        std::lock_guard lock(mutex_);
        aborting_ = true;
        closing_ = true;
    }
    changed_.notify_all();
    if (jobs_) jobs_->abort();
    stop_threads();
    // Order matters: the threads must have ended before cgif is closed, and closing may still
    // write through writer_, which must therefore outlive it.
    if (gif_) cgif_close(gif_);
    writer_.reset();
    output_.reset();  // removes the partial file
}

int GIFSink::frame_delay_cs(int64_t index, int fps)
{
    // round(k x 100 / fps) in integers, k >= 0.
    const auto rounded = [fps](int64_t k) { return (k * 200 + fps) / (2 * int64_t{fps}); };
    return static_cast<int>(rounded(index + 1) - rounded(index));
}

void GIFSink::begin(int width, int height, int fps)
{
    if (begun_) throw std::logic_error("GIFSink::begin called twice");
    // GIF stores width and height in 16 bits, so 65535 is the largest size that survives the casts
    // below.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || fps <= 0)
        throw std::runtime_error("Invalid GIF size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " at " + std::to_string(fps) + " fps");
    width_ = width;
    height_ = height;
    fps_ = fps;
    output_ = std::make_unique<AtomicOutput>(destination_);
    writer_ = std::make_unique<Writer>();
    // Through the exclusive descriptor, never by name again.
    const int fd = output_->release_fd();
    writer_->file = ::fdopen(fd, "wb");
    if (!writer_->file) {
        // When fdopen() fails the descriptor still belongs to the caller, so it is closed by hand.
        const int error = errno;
        ::close(fd);
        output_->abort();
        throw std::runtime_error("Unable to write " + destination_.string() + ": " + std::strerror(error));
    }

    CGIF_Config config{};
    config.attrFlags = CGIF_ATTR_IS_ANIMATED | CGIF_ATTR_NO_GLOBAL_TABLE;
    config.width = static_cast<uint16_t>(width);
    config.height = static_cast<uint16_t>(height);
    config.numLoops = CGIF_INFINITE_LOOP;
    config.pWriteFn = &Writer::write;
    config.pContext = writer_.get();
    gif_ = cgif_newgif(&config);
    if (!gif_) throw std::runtime_error("Unable to start the GIF encoder for " + destination_.string());

    const unsigned workers = quantizer_count();
    // A frame holds its place until it is encoded, not just until a worker takes it. With 4
    // workers that allows 9 frames: two per worker and one more.
    jobs_.emplace(2 * workers + 1);
    begun_ = true;
    // The threads start last because they use gif_, writer_, jobs_ and the sizes without further
    // checks.
    for (unsigned i = 0; i < workers; ++i) quantizers_.emplace_back(&GIFSink::quantizer_loop, this);
    encoder_ = std::thread(&GIFSink::encoder_loop, this);
}

void GIFSink::add_frame(const QImage& frame)
{
    if (!begun_ || finished_ || closing_) throw std::logic_error("GIFSink::add_frame outside begin/finish");
    if (frame.width() != width_ || frame.height() != height_)
        throw std::runtime_error("Frame of " + std::to_string(frame.width()) + "x" +
                                 std::to_string(frame.height()) + " pixels in a GIF of " +
                                 std::to_string(width_) + "x" + std::to_string(height_));
    if (stop_requested()) throw OperationCancelled();
    // Only this thread hands frames in, so the number is read without the lock. A stop
    // is asked for every 50 ms while the encoder is behind.
    if (!jobs_->push({submitted_, frame}, [this] { return stop_requested(); })) {
        // A refused push has several causes, told apart here: the caller's stop comes first, then
        // a failure recorded by a worker thread.
        if (stop_requested()) throw OperationCancelled();
        throw_if_failed();
        throw std::logic_error("GIFSink::add_frame after the sink was given up");
    }
    {
        // Counted only once the push has succeeded. A number without a frame behind it would leave
        // the encoder waiting for it after closing_ is set.
        std::lock_guard lock(mutex_);
        ++submitted_;
    }
    changed_.notify_all();
}

void GIFSink::finish()
{
    if (!begun_ || finished_) throw std::logic_error("GIFSink::finish outside begin");
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // The encoder can leave once closing_ is set and encoded_ has caught up with submitted_;
    // closing the queue is what lets the quantizers end. Both must be told before the joins, and
    // after them this thread alone touches cgif and the writer.
    changed_.notify_all();
    jobs_->close();
    stop_threads();
    throw_if_failed();
    if (stop_requested()) throw OperationCancelled();
    if (submitted_ == 0) throw std::runtime_error("A GIF needs at least one frame: " + destination_.string());

    const int rc = cgif_close(gif_);
    // Cleared before the result is checked, so that the destructor does not close the encoder
    // again if this throws.
    gif_ = nullptr;
    if (rc != CGIF_OK || writer_->error || !writer_->holding || writer_->held != 0x3B)
        throw std::runtime_error("Unable to write " + destination_.string() + ": " +
                                 (writer_->error ? std::strerror(writer_->error) : "GIF encoder error"));
    if (!comment_.empty()) {
        // A comment extension is cut into blocks of at most 255 bytes, each led by its length, and
        // ends with a zero length. A comment of 300 bytes becomes blocks of 255 and 45.
        std::vector<uint8_t> block{0x21, 0xFE};
        for (std::size_t at = 0; at < comment_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, comment_.size() - at);
            block.push_back(static_cast<uint8_t>(n));
            block.insert(block.end(), comment_.begin() + static_cast<std::ptrdiff_t>(at),
                         comment_.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        block.push_back(0x00);
        writer_->put(block.data(), block.size());
    }
    writer_->put(&writer_->held, 1);
    std::FILE* file = writer_->file;
    // Taken from the writer first, since its destructor would close the file a second time.
    // fclose() flushes the last buffered bytes, so a full disk may show only in its result.
    writer_->file = nullptr;
    if (std::fclose(file) != 0 && !writer_->error) writer_->error = errno ? errno : EIO;
    if (writer_->error)
        throw std::runtime_error("Unable to write " + destination_.string() + ": " +
                                 std::strerror(writer_->error));
    output_->commit();
    finished_ = true;
}

void GIFSink::record_failure(const std::string& message)
{
    {
        std::lock_guard lock(mutex_);
        // The first message wins, as later failures may just follow from it. It is stored before
        // the queue is aborted, so an add_frame() whose push is refused finds it.
        if (!failed_) failure_ = message;
        failed_ = true;
    }
    changed_.notify_all();
    jobs_->abort();
}

void GIFSink::throw_if_failed()
{
    std::lock_guard lock(mutex_);
    if (failed_) throw std::runtime_error(failure_);
}

void GIFSink::stop_threads() noexcept
{
    // Callers must have closed or aborted the queue and set the flags, or the joins would not
    // return. A second call does nothing, as when finish() throws and the destructor follows.
    for (auto& t : quantizers_)
        if (t.joinable()) t.join();
    quantizers_.clear();
    if (encoder_.joinable()) encoder_.join();
}

void GIFSink::quantizer_loop()
{
    LiqAttr attr;
    if (!attr.attr) {
        record_failure("Unable to start the GIF colour quantiser");
        return;
    }
    // Fastest setting: plots have few distinct colours, and it keeps 720p well ahead
    // of real time.
    liq_set_speed(attr.attr, 10);
    liq_set_max_colors(attr.attr, 256);
    PaletteMap mapper;

    for (;;) {
        std::optional<std::pair<int64_t, QImage>> next = jobs_->pop();
        if (!next) return;
        std::pair<int64_t, QImage> job = std::move(*next);
        // Four bytes per pixel leave no padding at the ends of rows, so the pixels form one block
        // of width x height. liq_image refers to them without copying, so rgba is declared before
        // it and destroyed after it.
        const QImage rgba = job.second.convertToFormat(QImage::Format_RGBX8888);
        // Drops this thread's hold on the original picture while the converted one is worked on.
        job.second = QImage();
        Quantized out;
        LiqImage image;
        LiqResult result;
        image.image = liq_image_create_rgba(attr.attr, rgba.constBits(), width_, height_, 0.0);
        if (!image.image || liq_image_quantize(image.image, attr.attr, &result.result) != LIQ_OK) {
            record_failure("Unable to reduce the colours of GIF frame " + std::to_string(job.first));
            return;
        }
        const liq_palette* palette = liq_get_palette(result.result);
        // The palette belongs to the liq_result, which dies at the end of this round, so its
        // colours are copied out as triplets.
        out.palette.reserve(palette->count * 3);
        for (unsigned i = 0; i < palette->count; ++i) {
            out.palette.push_back(palette->entries[i].r);
            out.palette.push_back(palette->entries[i].g);
            out.palette.push_back(palette->entries[i].b);
        }
        // Nearest colour without dithering: flat plot areas stay flat (and compress).
        // Our own mapping: libimagequant's remap costs several times the quantising.
        out.indices.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        mapper.set_palette(out.palette);
        mapper.map(rgba.constBits(), out.indices.size(), out.indices.data());
        {
            std::lock_guard lock(mutex_);
            // Workers may finish out of order; the map keeps frame 6 until the encoder is done
            // with frame 5.
            done_.emplace(job.first, std::move(out));
        }
        changed_.notify_all();
    }
}

void GIFSink::encoder_loop()
{
    for (;;) {
        Quantized frame;
        int64_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return failed_ || aborting_ || done_.count(encoded_) || (closing_ && encoded_ == submitted_);
            });
            // Without a failure or an abort, a missing frame here means that the input is closed
            // and every submitted frame is encoded.
            if (failed_ || aborting_ || !done_.count(encoded_)) return;
            auto node = done_.extract(encoded_);
            frame = std::move(node.mapped());
            // The frame now belongs to this thread, so the slow encoding below runs without the
            // lock.
            index = encoded_;
        }
        CGIF_FrameConfig config{};
        config.attrFlags = CGIF_FRAME_ATTR_USE_LOCAL_TABLE;
        config.pLocalPalette = frame.palette.data();
        config.numLocalPaletteEntries = static_cast<uint16_t>(frame.palette.size() / 3);
        config.pImageData = frame.indices.data();
        config.delay = static_cast<uint16_t>(frame_delay_cs(index, fps_));
        if (cgif_addframe(gif_, &config) != CGIF_OK) {
            record_failure("Unable to write " + destination_.string() + ": " +
                           (writer_->error ? std::strerror(writer_->error) : "GIF encoder error"));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            ++encoded_;
        }
        changed_.notify_all();
        // Frees the frame's place in the queue, which is what lets a waiting add_frame() go on.
        jobs_->done();
    }
}
