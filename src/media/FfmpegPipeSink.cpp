#include "media/FfmpegPipeSink.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "media/FfmpegProcess.h"
#include "media/MP4Check.h"
#include "report/ProgressSink.h"

namespace {

bool write_all(int fd, const unsigned char* data, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Hands the pages to the pipe instead of copying them: ffmpeg's reads then copy
// straight from the frame, which saves one pass over 8 MB per 1080p frame.
bool splice_all(int fd, const unsigned char* data, std::size_t size, int& error, std::size_t& sent)
{
    sent = 0;
    while (size > 0) {
        iovec iov{const_cast<unsigned char*>(data), size};
        const ssize_t n = ::vmsplice(fd, &iov, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += n;
        sent += static_cast<std::size_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool is_bgr0_layout(QImage::Format format)
{
    // 0xAARRGGBB words: bytes B, G, R, A in memory on a little-endian machine.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

FfmpegPipeSink::FfmpegPipeSink(std::string ffmpeg_location, std::filesystem::path destination,
                               bool cut_friendly)
    : ffmpeg_(std::move(ffmpeg_location)), destination_(std::move(destination)), cut_friendly_(cut_friendly)
{
}

FfmpegPipeSink::~FfmpegPipeSink()
{
    if (finished_) return;
    // Abort: stop ffmpeg first, so a writer blocked on the pipe returns with EPIPE.
    queue_.abort();
    if (process_) process_->terminate();
    stop_writer();
    process_.reset();
    output_.reset();  // removes ffmpeg's partial output
}

std::vector<std::string> FfmpegPipeSink::encoder_arguments(int width, int height, int fps,
                                                           const std::string& input,
                                                           const std::string& output, bool cut_friendly)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // clang-format off
    std::vector<std::string> args{
        "-hide_banner", "-nostats", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-r", std::to_string(fps),
        "-i", input,
        "-an",
        // Plots are drawn in sRGB: convert with the BT.709 matrix and say so, so that
        // players show the colours that were drawn.
        "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
    };
    // clang-format on
    if (cut_friendly) args.insert(args.end(), {"-bf", "0"});
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", output});
    return args;
}

void FfmpegPipeSink::begin(int width, int height, int fps)
{
    if (process_ || finished_) throw std::logic_error("FfmpegPipeSink::begin called twice");
    if (width <= 0 || height <= 0 || fps <= 0)
        throw std::runtime_error("Invalid video size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " at " + std::to_string(fps) + " fps");
    if (ffmpeg_.empty())
        throw std::runtime_error("FFMPEG was not found, so " + destination_.string() +
                                 " cannot be written. Install FFMPEG to resolve.");
    width_ = width;
    height_ = height;
    output_ = std::make_unique<AtomicOutput>(destination_);
    // ffmpeg opens the file itself, inside the private folder and through its descriptor.
    ::close(output_->release_fd());

    process_ = std::make_unique<FfmpegProcess>(
        ffmpeg_,
        encoder_arguments(encoded_extent(width), encoded_extent(height), fps, "pipe:0",
                          FfmpegProcess::path_argument(output_->child_path()), cut_friendly_),
        FfmpegProcess::Input::Pipe);
    // Fewer, larger writes per frame; the default 64 KiB is used when refused.
    ::fcntl(process_->stdin_fd(), F_SETPIPE_SZ, 1 << 20);
    const int capacity = ::fcntl(process_->stdin_fd(), F_GETPIPE_SZ);
    pipe_capacity_ = capacity > 0 ? static_cast<uint64_t>(capacity) : 0;
    use_vmsplice_ = pipe_capacity_ > 0;  // without the capacity no frame could be released safely
    writer_ = std::thread(&FfmpegPipeSink::writer_loop, this);
}

void FfmpegPipeSink::add_frame(const QImage& frame)
{
    if (!process_ || finished_) throw std::logic_error("FfmpegPipeSink::add_frame outside begin/finish");
    if (frame.width() != width_ || frame.height() != height_)
        throw std::runtime_error("Frame of " + std::to_string(frame.width()) + "x" +
                                 std::to_string(frame.height()) + " pixels in a video of " +
                                 std::to_string(width_) + "x" + std::to_string(height_));
    if (stop_requested()) throw OperationCancelled();
    // A shallow copy: the caller draws its next frame elsewhere. A stop is asked for
    // every 50 ms while ffmpeg is behind.
    if (!queue_.push(frame, [this] { return stop_requested(); })) {
        if (stop_requested()) throw OperationCancelled();
        fail_from_encoder();
    }
}

void FfmpegPipeSink::finish()
{
    if (!process_ || finished_) throw std::logic_error("FfmpegPipeSink::finish outside begin");
    queue_.close();
    stop_writer();
    if (writer_failed_) fail_from_encoder();
    const int status = process_->wait_unless(stop_requested_ ? [this] { return stop_requested(); }
                                                             : std::function<bool()>{});
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(
            ffmpeg_failure_message("while writing " + destination_.string(), *process_, status));
    // ffmpeg exits 0 when only its trailer failed: commit only a whole file.
    if (const auto defect = mp4_defect(output_->temp_path())) {
        std::string message =
            "Unable to write " + destination_.string() + ": the video is not whole, " + *defect;
        if (const std::string said = process_->error_text(); !said.empty())
            message += ". FFMPEG said: " + said;
        throw std::runtime_error(message);
    }
    output_->commit();
    finished_ = true;
}

void FfmpegPipeSink::fail_from_encoder()
{
    stop_writer();
    // EPIPE means ffmpeg has gone; any other write error leaves it waiting for frames.
    if (writer_errno_ != EPIPE) process_->terminate();
    const int status = process_->wait();
    std::string message;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        message =
            "FFMPEG stopped taking frames for " + destination_.string() + ": " + std::strerror(writer_errno_);
    else
        message = ffmpeg_failure_message("while writing " + destination_.string(), *process_, status);
    throw std::runtime_error(message);
}

void FfmpegPipeSink::stop_writer() noexcept
{
    if (writer_.joinable()) writer_.join();
}

void FfmpegPipeSink::writer_loop()
{
    // A write to a pipe whose reader died raises SIGPIPE in the writing thread, which
    // would kill the program: block it here and take the EPIPE error instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    for (;;) {
        std::optional<QImage> next = queue_.pop();
        if (!next) return;
        QImage frame = std::move(*next);
        queue_.done();
        int error = 0;
        if (!is_bgr0_layout(frame.format())) frame = frame.convertToFormat(QImage::Format_RGB32);
        const int fd = process_->stdin_fd();
        bool ok;
        const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
        if ((width_ & 1) == 0 && (height_ & 1) == 0 &&
            static_cast<std::size_t>(frame.bytesPerLine()) == row_bytes) {
            const std::size_t size = row_bytes * static_cast<std::size_t>(height_);
            std::size_t sent = 0;
            if (use_vmsplice_) {
                ok = splice_all(fd, frame.constBits(), size, error, sent);
                if (!ok && sent == 0 && (error == EINVAL || error == ENOSYS)) {
                    use_vmsplice_ = false;  // not for this pipe: plain writes from here on
                    ok = write_all(fd, frame.constBits(), size, error);
                } else {
                    // The pipe now refers to these pages until ffmpeg has read them: keep the
                    // frame until pipe_capacity_ more bytes have gone in after it, by then
                    // it has been read through.
                    spliced_ += size;
                    in_pipe_.emplace_back(frame, spliced_);
                    while (!in_pipe_.empty() && in_pipe_.front().second + pipe_capacity_ <= spliced_)
                        in_pipe_.pop_front();
                }
            } else {
                ok = write_all(fd, frame.constBits(), size, error);
            }
        } else {
            const int out_w = encoded_extent(width_), out_h = encoded_extent(height_);
            const std::size_t out_row = static_cast<std::size_t>(out_w) * 4;
            padded_.resize(out_row * static_cast<std::size_t>(out_h));
            for (int y = 0; y < out_h; ++y) {
                const unsigned char* src = frame.constScanLine(std::min(y, height_ - 1));
                unsigned char* dst = padded_.data() + out_row * static_cast<std::size_t>(y);
                std::memcpy(dst, src, row_bytes);
                if (out_w > width_) std::memcpy(dst + row_bytes, src + row_bytes - 4, 4);
            }
            ok = write_all(fd, padded_.data(), padded_.size(), error);
        }
        if (!ok) {
            if (error == EPIPE) {
                const timespec zero{0, 0};
                sigtimedwait(&pipe_signal, nullptr, &zero);  // consume the pending SIGPIPE
            }
            writer_errno_ = error;
            writer_failed_ = true;
            queue_.abort();
            return;
        }
    }
}
