// Whole `orvanta-cli dsa` runs to each still format, each a fresh process: start-up,
// loading the generated 60-minute sample, the DSA of the 20 minutes ending at minute
// 20, drawing and writing the file.
//   still/<ending>/<resolution>: orvanta-cli dsa SAMPLE -o OUT.<ending> --resolution <resolution>
// ORVANTA_CLI=/path/to/orvanta-cli runs another build instead. Wall time of each run (manual time); counters:
// the child's CPU time (user + system, all threads), its peak resident memory and the file's size. Run with
// --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true and read the
// medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {
// ORVANTA_CLI names another build's orvanta-cli to compare with (same sample).
const std::string kCli = std::getenv("ORVANTA_CLI") ? std::getenv("ORVANTA_CLI") : ORVANTA_CLI_PATH;
const std::string kSample = std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf";

struct ChildRun {
    int exit_code = -1;
    double cpu_s = 0;
    long max_rss_kb = 0;
};

ChildRun run_child(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, kCli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.max_rss_kb = usage.ru_maxrss;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
        const ChildRun run = run_child({"dsa", kSample, "-o", out, "--resolution", resolution});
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
