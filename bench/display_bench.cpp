// The bilateral displays and the artefact detection against what they add to.
//   StillBilateralVsSingle: create_dsa_image of the bundled sample at 1080p (window
//     ending at minute 40), the single channel L1 against the bilateral display (both
//     sides the mean of their pair: four DSA matrices); the two alternate for 7
//     rounds, medians and their ratio.
//   BilateralMP4AgainstFfmpegAlone/1 (/0, /2, /3): create_dsa_animation of the sample from
//     minute 20 (959 frames) at 1080p, bilateral (/0 the single channel, /2 mirrored with
//     artefacts flagged and masked, /3 asymmetry), all panels and the SEF lines, to MP4,
//     against ffmpeg encoding the same 959 raw frames alone with the same arguments; 3
//     alternating rounds (writes 8 GB of raw frames to /tmp). Besides the wall times, the
//     CPU seconds of each side: ours_cpu_s the renderer's process (painting, the frame
//     updates, the pipe), encoder_cpu_s ffmpeg's under our run, alone_cpu_s ffmpeg's alone.
//   Trends24hArtefacts: the trend table of 24 hours at 256 Hz (34,560 epochs) with its
//     CSV text, without and with artefact detection; 5 alternating rounds.
//
//   ./build/bench/display_bench --benchmark_filter=Still
//   ./build/bench/display_bench --benchmark_filter=MP4
//   ./build/bench/display_bench --benchmark_filter=Trends
#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "files/TrendCSV.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "render/DSADisplay.h"
#include "settings/Resolutions.h"
#include "spectral/TrendTable.h"
#include "support/MediaBench.h"

namespace fs = std::filesystem;

namespace {
const fs::path kSample = fs::path(ORVANTA_SAMPLE_DIR) / "orvanta_sample.edf";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double timed(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds (user and system) of this process, or of its waited-for children.
double cpu_seconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

struct Case {
    DSADisplay display;
    NoProgress progress;
    fs::path folder;
    Case()
    {
        display.load_eeg_data(std::vector<std::string>{kSample.string()});
        display.set_ffmpeg_location(ffmpeg_on_path());
        apply_resolution(display.graphicsSettings.renderSettings, "1080p (1920x1080)");
        folder = fs::temp_directory_path() / ("orvanta-display-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~Case() { fs::remove_all(folder); }
    QSize pixels() const
    {
        const RenderSettings& r = display.graphicsSettings.renderSettings;
        return figure_pixels(r.figure_size, r.dpi);
    }
};

void BM_StillBilateralVsSingle(benchmark::State& state)
{
    Case c;
    c.display.outputFileName = (c.folder / "dsa.png").string();
    std::vector<double> single, bilateral;
    for (auto _ : state) {
        for (int round = 0; round < 7; ++round) {
            c.display.displaySettings.mode = DisplayMode::single;
            single.push_back(timed([&] { c.display.create_dsa_image(40); }));
            c.display.displaySettings.mode = DisplayMode::bilateral;
            bilateral.push_back(timed([&] { c.display.create_dsa_image(40); }));
        }
    }
    state.counters["single_ms"] = median(single) * 1000;
    state.counters["bilateral_ms"] = median(bilateral) * 1000;
    state.counters["ratio"] = median(bilateral) / median(single);
}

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

void BM_BilateralMP4AgainstFfmpegAlone(benchmark::State& state)
{
    Case c;
    if (c.display.ffmpeg_location().empty()) return state.SkipWithError("no ffmpeg on PATH");
    // Arg 0: the single channel, for the same machine's reference; 1: bilateral; 2:
    // mirrored, artefacts flagged and masked; 3: asymmetry.
    constexpr DisplayMode kModes[] = {DisplayMode::single, DisplayMode::bilateral, DisplayMode::mirrored,
                                      DisplayMode::asymmetry};
    c.display.displaySettings.mode = kModes[state.range(0)];
    c.display.displaySettings.detect_artefacts = c.display.displaySettings.mask_artefacts =
        state.range(0) == 2;
    c.display.graphicsSettings.timeDomainParameters.do_time_domain_plot = true;
    c.display.graphicsSettings.frequencyDomainParameters.do_frequency_domain_plot = true;
    c.display.do_spectral_edge_frequency = true;
    c.display.do_plot_spectral_edge_on_spectrogram = true;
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
        c.display.create_dsa_animation(20, nullptr);
    }
    const QSize px = c.pixels();
    c.display.do_save_animation = true;
    c.display.outputFileName = (c.folder / "dsa.mp4").string();
    std::vector<double> ours, alone, ours_cpu, encoder_cpu, alone_cpu;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            double self = cpu_seconds(RUSAGE_SELF), children = cpu_seconds(RUSAGE_CHILDREN);
            ours.push_back(timed([&] { c.display.create_dsa_animation(20, &c.progress); }));
            ours_cpu.push_back(cpu_seconds(RUSAGE_SELF) - self);
            encoder_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - children);
            std::string error;
            children = cpu_seconds(RUSAGE_CHILDREN);
            alone.push_back(timed([&] {
                error = encode_raw_alone(c.display.ffmpeg_location(), raw, px.width(), px.height(), 30,
                                         c.folder / "alone.mp4");
            }));
            alone_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - children);
            if (!error.empty()) return state.SkipWithError(error.c_str());
        }
    }
    fs::remove(raw);
    state.counters["ours_s"] = median(ours);
    state.counters["alone_s"] = median(alone);
    state.counters["ratio"] = median(ours) / median(alone);
    state.counters["ours_cpu_s"] = median(ours_cpu);
    state.counters["encoder_cpu_s"] = median(encoder_cpu);
    state.counters["alone_cpu_s"] = median(alone_cpu);
}

std::vector<double> day()
{
    std::vector<double> x(static_cast<size_t>(256LL * 86400));
    uint64_t seed = 42;
    for (auto& v : x) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        v = 0.04 * (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5);
    }
    return x;
}

void BM_Trends24hArtefacts(benchmark::State& state)
{
    const std::vector<double> x = day();
    const TrendSource source{{x}, {ClipLevels{-3.2, 3.2, 6.4 / 65535}}};
    TrendArtefacts on;
    on.detect = true;
    std::vector<double> without, with;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            without.push_back(timed([&] {
                const std::string text = trend_csv_text(compute_source_trend_table(source, 256, {}));
                benchmark::DoNotOptimize(text.data());
            }));
            with.push_back(timed([&] {
                const std::string text = trend_csv_text(compute_source_trend_table(source, 256, {}, on));
                benchmark::DoNotOptimize(text.data());
            }));
        }
    }
    state.counters["without_ms"] = median(without) * 1000;
    state.counters["with_ms"] = median(with) * 1000;
    state.counters["ratio"] = median(with) / median(without);
}
}  // namespace

BENCHMARK(BM_StillBilateralVsSingle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilateralMP4AgainstFfmpegAlone)
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_Trends24hArtefacts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
