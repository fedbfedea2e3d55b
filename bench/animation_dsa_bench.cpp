// The animated DSA display on the bundled 60-minute sample from minute 20 (959
// frames), all four panels and the SEF line: the cost of one frame (update and
// paint), the whole create_dsa_animation to MP4 at 1080p and 720p against ffmpeg
// encoding the same 959 raw frames alone with the same arguments, GIF at 720p, and
// the peak memory of orvanta-cli runs of 119 and 959 frames.
//
//   ./build/bench/animation_dsa_bench --benchmark_filter=Frame
//   ./build/bench/animation_dsa_bench --benchmark_filter='MP4|Alone' (writes up to 8 GB of raw frames to
//   /tmp)
//   ./build/bench/animation_dsa_bench --benchmark_filter=GIF
//   ./build/bench/animation_dsa_bench --benchmark_filter=Memory
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "plot/DSAAnimationFigure.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "settings/Resolutions.h"
#include "support/MediaBench.h"
#include "support/QtBenchMain.h"

namespace fs = std::filesystem;

namespace {

constexpr double kStartMin = 20;  // 959 frames of the 60-minute sample

const fs::path kSample = fs::path(ORVANTA_SAMPLE_DIR) / "orvanta_sample.edf";

// Runs the frames of an animation without a window, handing each drawn frame on.
class FramePlayer : public AnimationPlayer {
public:
    std::function<void(const QImage&)> take;
    QSize pixels;
    double dpi = 120;
    void play(Animation& animation, double) override
    {
        for (int64_t i = 0; i < animation.total_frames; ++i) {
            animation.frame_step(i);
            take(render_figure(*animation.figure, pixels, dpi));
        }
    }
};

struct Case {
    DSADisplay display;
    NoProgress progress;
    fs::path folder;
    explicit Case(const char* resolution)
    {
        display.load_eeg_data(std::vector<std::string>{kSample.string()});
        display.set_ffmpeg_location(ffmpeg_on_path());
        apply_resolution(display.graphicsSettings.renderSettings, resolution);
        display.graphicsSettings.timeDomainParameters.do_time_domain_plot = true;
        display.graphicsSettings.frequencyDomainParameters.do_frequency_domain_plot = true;
        display.do_spectral_edge_frequency = true;
        display.do_plot_spectral_edge_on_spectrogram = true;
        folder = fs::temp_directory_path() / ("orvanta-dsa-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~Case() { fs::remove_all(folder); }
    QSize pixels() const
    {
        const RenderSettings& r = display.graphicsSettings.renderSettings;
        return figure_pixels(r.figure_size, r.dpi);
    }
};

const char* resolution_of(int64_t lines) { return lines == 720 ? "720p (1280x720)" : "1080p (1920x1080)"; }

void BM_DSAFrame(benchmark::State& state)
{
    Case c(resolution_of(state.range(0)));
    FramePlayer player;
    player.pixels = c.pixels();
    player.dpi = c.display.graphicsSettings.renderSettings.dpi;
    c.display.set_animation_player(&player);
    c.display.do_save_animation = false;
    // The player times a stretch of frames inside one run.
    int64_t frames = 0;
    bool first = true;
    player.take = [&](const QImage& frame) {
        benchmark::DoNotOptimize(frame.constBits());
        ++frames;
    };
    for (auto _ : state) {
        if (!first) break;
        first = false;
        c.display.create_dsa_animation(kStartMin, nullptr);
    }
    state.SetItemsProcessed(frames);
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(frames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// create_dsa_animation to MP4, end to end (pre-roll, drawing, encoding), against
// ffmpeg encoding the same 959 frames alone from a raw file with the same arguments;
// the two alternate for kRounds rounds so that both see the same load.
constexpr int kRounds = 3;

void BM_MP4AgainstFfmpegAlone(benchmark::State& state)
{
    Case c(resolution_of(state.range(0)));
    if (c.display.ffmpeg_location().empty()) return state.SkipWithError("no ffmpeg on PATH");
    const fs::path raw = c.folder / "frames.bgr0";
    FramePlayer player;
    player.pixels = c.pixels();
    player.dpi = c.display.graphicsSettings.renderSettings.dpi;
    {
        std::ofstream out(raw, std::ios::binary);
        player.take = [&](const QImage& frame) {
            out.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
        };
        c.display.set_animation_player(&player);
        c.display.do_save_animation = false;
        c.display.create_dsa_animation(kStartMin, nullptr);
    }
    const QSize px = c.pixels();
    c.display.do_save_animation = true;
    c.display.outputFileName = (c.folder / "dsa.mp4").string();
    std::vector<double> ours, alone;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            c.display.create_dsa_animation(kStartMin, &c.progress);
            ours.push_back(seconds_since(start));
            start = std::chrono::steady_clock::now();
            const std::string error = encode_raw_alone(c.display.ffmpeg_location(), raw, px.width(),
                                                       px.height(), 30, c.folder / "alone.mp4");
            if (!error.empty()) return state.SkipWithError(error.c_str());
            alone.push_back(seconds_since(start));
        }
    }
    fs::remove(raw);
    state.counters["ours_s"] = median(ours);
    state.counters["alone_s"] = median(alone);
    state.counters["ratio"] = median(ours) / median(alone);
    state.counters["ours_fps"] = 959 / median(ours);
}

void BM_DSAAnimationGIF_720p(benchmark::State& state)
{
    Case c("720p (1280x720)");
    c.display.do_save_animation = true;
    c.display.outputFileName = (c.folder / "dsa.gif").string();
    for (auto _ : state) c.display.create_dsa_animation(kStartMin, &c.progress);
    state.SetItemsProcessed(state.iterations() * 959);
}

// The VmHWM line of /proc/<pid>/status in KiB, or -1.
long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Peak resident memory of an orvanta-cli child making the MP4 from `start` minutes,
// its own (not ffmpeg's): the high-water mark read every 20 ms until it exits.
void BM_CliPeakMemory(benchmark::State& state)
{
    const double start = static_cast<double>(state.range(0));
    const fs::path out =
        fs::temp_directory_path() / ("orvanta-dsa-mem-" + std::to_string(::getpid()) + ".mp4");
    long peak = -1;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string start_text = std::to_string(start);
            execl(ORVANTA_CLI_PATH, ORVANTA_CLI_PATH, "dsa", kSample.c_str(), "-o", out.c_str(), "--start",
                  start_text.c_str(), "--sef", "--freq-panel", "--time-panel", "--sef-panel",
                  static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            peak = std::max(peak, peak_kib(pid));
            ::usleep(20000);
        }
    }
    fs::remove(out);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace

BENCHMARK(BM_DSAFrame)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MP4AgainstFfmpegAlone)
    ->Arg(1080)
    ->Arg(720)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_DSAAnimationGIF_720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CliPeakMemory)->Arg(55)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return qt_benchmark_main(argc, argv); }
