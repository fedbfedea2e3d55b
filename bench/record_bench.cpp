// --record on a day: whole orvanta-cli runs on a 24-hour recording (4 channels at
// 256 Hz, 1 s records: 177 MB) that make_sample_edf writes into a temporary folder,
// each a fresh process.
//   csv_24h:         orvanta-cli csv DAY -o OUT.csv           (the DSA table at minute 20)
//   csv_24h_record:  the same with --record (SHA-256 of the 177 MB input and of the table)
//   sha256_24h:      file_sha256 of the day alone, in this process (libcrypto's EVP)
// Wall time of each run (manual time); run with --benchmark_repetitions=11 and
// --benchmark_enable_random_interleaving=true and read the medians. The ratio of the
// two whole runs is docs/performance.md's "--record over the run without it".
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/ParameterRecord.h"
#include "support/ChildRun.h"

namespace fs = std::filesystem;

namespace {
const std::string kCli = ORVANTA_CLI_PATH;

// The day's folder, written once for the whole run and removed at exit.
char day_pattern[] = "/tmp/orvanta-record-bench-XXXXXX";

const fs::path& day_folder()
{
    static const fs::path folder = [] {
        if (!::mkdtemp(day_pattern)) return fs::path();
        std::atexit([] { fs::remove_all(day_pattern); });
        const fs::path dir = day_pattern;
        const ChildRun made = run_child(ORVANTA_SAMPLE_TOOL, {"--hours", "24", (dir / "day.edf").string()});
        return made.exit_code == 0 ? dir : fs::path();
    }();
    return folder;
}

void run_cli(benchmark::State& state, bool record)
{
    const fs::path dir = day_folder();
    if (dir.empty()) {
        state.SkipWithError("make_sample_edf could not write the day");
        return;
    }
    std::vector<std::string> args = {"csv", (dir / "day.edf").string(), "-o", (dir / "out.csv").string()};
    if (record) args.push_back("--record");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = run_child(kCli, args);
        const auto t1 = std::chrono::steady_clock::now();
        if (run.exit_code != 0) {
            state.SkipWithError("orvanta-cli failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void csv_24h(benchmark::State& state) { run_cli(state, false); }
void csv_24h_record(benchmark::State& state) { run_cli(state, true); }

void sha256_24h(benchmark::State& state)
{
    const fs::path dir = day_folder();
    if (dir.empty()) {
        state.SkipWithError("make_sample_edf could not write the day");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(file_sha256(dir / "day.edf"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(dir / "day.edf")));
}
}  // namespace

BENCHMARK(csv_24h)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(csv_24h_record)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sha256_24h)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
