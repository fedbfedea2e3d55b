// Animation saving speed: save_animation to MP4 at 1080p against ffmpeg encoding the
// same raw frames from a file by itself (same encoder arguments), and to GIF at 720p.
// The frame is cheap on purpose (a blitted colour image, axes and a label), so the
// figures show the writers' cost, not the plot's.
//
//   build-*/bench/animation_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// ORVANTA_BENCH_KEEP=<folder> keeps one MP4 and one GIF there for a look.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "figure/Figure.h"
#include "media/Animation.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "support/MediaBench.h"
#include "support/QtBenchMain.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMP4Frames = 150;  // 5 s: long enough that start-up and flushing do not dominate
constexpr int kGIFFrames = 60;

// A plot-like picture: a jet-coloured "spectrogram" that scrolls one column per
// frame, axes, ticks and a label with the frame number.
class ScrollingFigure : public Figure {
public:
    // Everything drawn follows from the frame member and the pixel size, so frames can be painted
    // in any order and each caller must set frame first. The only state kept between calls is
    // strip_.
    void paint(QPainter& p, const QSize& px, double dpi) override
    {
        const QRect plot(px.width() / 10, px.height() / 10, px.width() * 7 / 10, px.height() * 7 / 10);
        // The strip costs trigonometry for each pixel, so it is built on the first paint and again
        // only when the plot size changes; other frames just copy it.
        if (strip_.size() != plot.size()) strip_ = make_strip(plot.size());
        // The offset moves three pixels per frame and wraps at the plot width. A 1920 x 1080 frame
        // has a plot 1344 wide, so frame 100 gives 300 and frame 448 starts again at 0.
        const int shift = static_cast<int>(frame * 3 % plot.width());
        p.drawImage(plot.topLeft(), strip_, QRect(shift, 0, plot.width() - shift, plot.height()));
        // The columns scrolled off the left fill the gap at the right: with shift 300, columns 300
        // to 1343 go first and 0 to 299 follow. At shift 0 this must be skipped, because Qt reads
        // a zero source width as the rest of the image and would draw a second strip beyond the
        // plot.
        if (shift > 0)
            p.drawImage(QPoint(plot.left() + plot.width() - shift, plot.top()), strip_,
                        QRect(0, 0, shift, plot.height()));
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(plot);
        QFont font("DejaVu Sans");
        // Converts 18 points to pixels, so text scales with the resolution: 30 pixels at 120 dpi,
        // 20 at 80.
        font.setPixelSize(static_cast<int>(18 * dpi / 72));
        p.setFont(font);
        for (int i = 0; i <= 10; ++i) {
            const int x = plot.left() + plot.width() * i / 10;
            p.drawLine(x, plot.bottom(), x, plot.bottom() + 8);
            p.drawText(QRect(x - 40, plot.bottom() + 10, 80, 40), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(-20 + 2 * i));
        }
        p.drawText(QRect(0, 0, px.width(), plot.top()), Qt::AlignCenter, QString("Frame %1").arg(frame));
    }
    int64_t frame = 0;

private:
    static QImage make_strip(QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const double v = 0.5 + 0.5 * std::sin(x * 0.013) * std::cos(y * 0.021 + x * 0.002);
                // jet-like ramp
                const auto c = [](double t) {
                    return static_cast<int>(255 * std::clamp(1.5 - std::abs(t), 0.0, 1.0));
                };
                // v stays within 0 to 1. At 0 the channels are 0, 0, 127 (dark blue), at 0.5 they
                // are 127, 255, 127 (green), and at 1 they are 127, 0, 0 (dark red).
                row[x] = qRgb(c(4 * v - 3), c(4 * v - 2), c(4 * v - 1));
            }
        }
        return img;
    }
    QImage strip_;
};

// Owns what one saving benchmark needs, including its output folder. The folder name depends only
// on the process id, so two of these must not be alive at once: the first destroyed would delete
// the other's files.
struct Setup {
    DSADisplay display;
    ScrollingFigure figure;
    NoProgress progress;
    fs::path folder;
    Setup(double w_in, double h_in, int dpi)
    {
        display.set_ffmpeg_location(ffmpeg_on_path());
        display.graphicsSettings.renderSettings.figure_size = {w_in, h_in};
        display.graphicsSettings.renderSettings.dpi = dpi;
        folder = fs::temp_directory_path() / ("orvanta-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~Setup() { fs::remove_all(folder); }
    void save(const fs::path& out, int frames)
    {
        display.outputFileName = out.string();
        Animation a;
        a.figure = &figure;
        a.total_frames = frames;
        // Stepping only stores the index, and paint derives the picture from it. The lambda and
        // the figure pointer refer to this object, which outlives the call below.
        a.frame_step = [this](int64_t i) { figure.frame = i; };
        display.save_animation(a, &progress, false, 0, 640);
    }
};

// Must run before Setup is destroyed, since that removes the source file. Without the environment
// variable it does nothing; an existing copy is replaced, so repeated runs leave the last result.
void keep(const fs::path& file)
{
    if (const char* dir = std::getenv("ORVANTA_BENCH_KEEP"))
        fs::copy_file(file, fs::path(dir) / file.filename(), fs::copy_options::overwrite_existing);
}

void BM_SaveAnimationMP4_1080p(benchmark::State& state)
{
    Setup s(16, 9, 120);
    if (s.display.ffmpeg_location().empty()) {
        state.SkipWithError("no ffmpeg on PATH");
        return;
    }
    // Each iteration writes a whole video to the same path, so item counts are frames and the
    // reported rate is frames per second.
    for (auto _ : state) s.save(s.folder / "bench.mp4", kMP4Frames);
    keep(s.folder / "bench.mp4");
    state.SetItemsProcessed(state.iterations() * kMP4Frames);
}

void BM_FfmpegAloneMP4_1080p(benchmark::State& state)
{
    Setup s(16, 9, 120);
    if (s.display.ffmpeg_location().empty()) {
        state.SkipWithError("no ffmpeg on PATH");
        return;
    }
    const fs::path raw = s.folder / "frames.bgr0";
    {
        // Drawing and writing happen before the timed loop, so only encoding is measured. The
        // enclosing scope closes the stream, which flushes the last bytes before ffmpeg reads the
        // file. At four bytes per pixel a frame is 8,294,400 bytes, about 1.24 GB for all 150.
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < kMP4Frames; ++i) {
            QImage frame(1920, 1080, QImage::Format_RGB32);
            frame.fill(Qt::white);
            s.figure.frame = i;
            QPainter p(&frame);
            s.figure.paint(p, frame.size(), 120);
            p.end();
            out.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
        }
    }
    for (auto _ : state) {
        const std::string error =
            encode_raw_alone(s.display.ffmpeg_location(), raw, 1920, 1080, 30, s.folder / "alone.mp4");
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMP4Frames);
}

// Baseline for the drawing share of the saving times: allocating, clearing and painting a frame,
// with no encoder or file. The index keeps growing across iterations, and the modulo in paint
// keeps the scroll in range.
void BM_RenderOnly_1080p(benchmark::State& state)
{
    ScrollingFigure figure;
    int64_t i = 0;
    for (auto _ : state) {
        QImage frame(1920, 1080, QImage::Format_RGB32);
        frame.fill(Qt::white);
        figure.frame = i++;
        QPainter p(&frame);
        figure.paint(p, frame.size(), 120);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SaveAnimationGIF_720p(benchmark::State& state)
{
    Setup s(16, 9, 80);  // 1280 x 720
    for (auto _ : state) s.save(s.folder / "bench.gif", kGIFFrames);
    keep(s.folder / "bench.gif");
    state.SetItemsProcessed(state.iterations() * kGIFFrames);
}

}  // namespace

BENCHMARK(BM_RenderOnly_1080p)->Unit(benchmark::kMillisecond);
// Real time is used because ffmpeg's work happens in another process, which this process's CPU
// time would miss. One iteration is already a complete 150-frame file.
BENCHMARK(BM_SaveAnimationMP4_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FfmpegAloneMP4_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SaveAnimationGIF_720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    return qt_benchmark_main(argc, argv, {}, [] {
        // Peak memory of this process alone (ffmpeg's own is not counted).
        std::ifstream status("/proc/self/status");
        // This is a high-water mark that never falls, so it reflects the hungriest benchmark run
        // so far; filter to a single one to get its own peak. Where the file cannot be opened,
        // nothing is printed.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                std::printf("Peak resident memory of the benchmark process: %s\n", line.c_str() + 6);
    });
}
