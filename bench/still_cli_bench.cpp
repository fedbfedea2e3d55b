// Whole `orvanta-cli dsa` runs to each still format, each a fresh process: start-up,
// loading the generated 60-minute sample, the DSA of the 20 minutes ending at minute
// 20, drawing and writing the file.
//   still/<ending>/<resolution>: orvanta-cli dsa SAMPLE -o OUT.<ending> --resolution <resolution>
// ORVANTA_CLI=/path/to/orvanta-cli runs another build instead. Wall time of each run (manual time); counters:
// the child's CPU time (user + system, all threads), its peak resident memory and the file's size. Run with
// --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true and read the
// medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildRun.h"

namespace {
// ORVANTA_CLI names another build's orvanta-cli to compare with (same sample).
const std::string kCli = std::getenv("ORVANTA_CLI") ? std::getenv("ORVANTA_CLI") : ORVANTA_CLI_PATH;
const std::string kSample = std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf";

void still(benchmark::State& state, const std::string& ending, const std::string& resolution)
{
    if (!std::filesystem::exists(kSample)) {
        state.SkipWithError("sample recording missing; build the sample_recording target");
        return;
    }
    const std::string out =
        (std::filesystem::temp_directory_path() / ("orvanta_still_cli_bench." + ending)).string();
    double cpu = 0;
    long peak_kb = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = run_child(kCli, {"dsa", kSample, "-o", out, "--resolution", resolution});
        const auto t1 = std::chrono::steady_clock::now();
        if (run.exit_code != 0) {
            state.SkipWithError("orvanta-cli failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        cpu = run.cpu_s;
        peak_kb = std::max(peak_kb, run.max_rss_kb);
    }
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}
}  // namespace

#define STILL(ending, resolution)                                                                            \
    BENCHMARK_CAPTURE(still, ending##_##resolution, #ending, #resolution)                                    \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)

STILL(png, 1080p);
STILL(png, 4k);
STILL(jpg, 1080p);
STILL(svg, 1080p);
STILL(pdf, 1080p);
STILL(svg, 4k);
STILL(pdf, 4k);

BENCHMARK_MAIN();
