// Whole orvanta-cli runs on the generated sample recording (60 min, 256 Hz, 4 channels),
// each a fresh process: start-up, loading, the DSA of the 20 minutes ending at minute 20,
// and writing the output.
//   dsa_png_1080p: orvanta-cli dsa SAMPLE -o OUT.png   (1920 x 1080 PNG)
//   dsa_csv:       orvanta-cli csv SAMPLE -o OUT.csv   (101 x 480 table)
//   spectrogram_png_1080p: orvanta-cli spectrogram SAMPLE -o OUT.png  (3D still, 1920 x 1080)
//   spectrogram_stl:       orvanta-cli spectrogram SAMPLE -o OUT.stl  (95800 triangles)
// Wall time of each run (manual time) and the child's peak resident memory (ru_maxrss);
// run with --benchmark_repetitions=11 and read the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildRun.h"

namespace {
const std::string kCli = ORVANTA_CLI_PATH;
const std::string kSample = std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf";

void run_cli(benchmark::State& state, const std::vector<std::string>& args)
{
    if (!std::filesystem::exists(kSample)) {
        state.SkipWithError("sample recording missing; build the sample_recording target");
        return;
    }
    long peak_kb = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = run_child(kCli, args);
        const auto t1 = std::chrono::steady_clock::now();
        if (run.exit_code != 0) {
            state.SkipWithError("orvanta-cli failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        peak_kb = std::max(peak_kb, run.max_rss_kb);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024.0;
}

std::string out_path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void dsa_png_1080p(benchmark::State& state)
{
    run_cli(state, {"dsa", kSample, "-o", out_path("orvanta_cli_bench.png")});
}

void dsa_csv(benchmark::State& state)
{
    run_cli(state, {"csv", kSample, "-o", out_path("orvanta_cli_bench.csv")});
}

void spectrogram_png_1080p(benchmark::State& state)
{
    run_cli(state, {"spectrogram", kSample, "-o", out_path("orvanta_cli_bench_3d.png")});
}

void spectrogram_stl(benchmark::State& state)
{
    run_cli(state, {"spectrogram", kSample, "-o", out_path("orvanta_cli_bench.stl")});
}
}  // namespace

BENCHMARK(dsa_png_1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(dsa_csv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(spectrogram_png_1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(spectrogram_stl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
