// Whole `orvanta-cli spectrogram` runs to an STL with the terrain's median filter, each
// a fresh process on the generated 60-minute sample (the 20 minutes ending at minute 20):
//   smoothing/<s>: orvanta-cli spectrogram SAMPLE -o OUT.stl --smoothing <s>
// The filter's window is s frequency bins by 5 s epochs. ORVANTA_CLI=/path/to/orvanta-cli
// runs another build instead. Wall time (manual time); counter: the child's CPU time.
// Run with --benchmark_repetitions=5 and read the medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ChildRun.h"

namespace {
const std::string kCli = std::getenv("ORVANTA_CLI") ? std::getenv("ORVANTA_CLI") : ORVANTA_CLI_PATH;
const std::string kSample = std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf";

void smoothing(benchmark::State& state)
{
    const std::string out = (std::filesystem::temp_directory_path() / "orvanta_smoothing_bench.stl").string();
    double cpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = run_child(
            kCli, {"spectrogram", kSample, "-o", out, "--smoothing", std::to_string(state.range(0))});
        const auto t1 = std::chrono::steady_clock::now();
        if (run.exit_code != 0) {
            state.SkipWithError("orvanta-cli failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        cpu = run.cpu_s;
    }
    state.counters["cpu_ms"] = cpu * 1000;
    std::filesystem::remove(out);
}
}  // namespace

BENCHMARK(smoothing)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
