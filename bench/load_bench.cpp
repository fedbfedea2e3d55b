// Loading speed and peak memory of the recording loader.
//
// Inputs: the bundled 60-minute sample (one file and the split pair), and a 24-hour,
// 4-channel, 256 Hz recording with 1 s records written by make_sample_edf into a
// temporary folder at start (one file and the same day split in two).
// Time: Google Benchmark, median of the repetitions; for comparison, EDFlib's own
// sample reader on the 24-hour file. Peak memory: each case is loaded
// once more in a fresh child process (this program with --load-once), whose maximum
// resident set size wait4 reports; the table compares it with the samples as doubles.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "recording/EDFReader.h"
#include "recording/EEGArray.h"
#include "recording/TAL.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name;
    std::vector<std::string> files;
};

std::vector<Case> g_cases;

void BM_Load(benchmark::State& state, const Case* c)
{
    int64_t samples = 0;
    for (auto _ : state) {
        EEGArray rec(c->files);
        samples = 0;
        for (size_t k = 0; k < rec.channel_count(); ++k) samples += rec.channel_length(k);
        benchmark::DoNotOptimize(rec.held_channel(0).data());
    }
    state.counters["samples"] = static_cast<double>(samples);
}

// The annotation lists of every record of one EDF+ file, parsed from memory: what the
// loader adds to each record it decodes.
void BM_ParseTALs(benchmark::State& state, const Case* c)
{
    const std::string& path = c->files.front();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    std::vector<char> buf(1 << 20);
    for (size_t n; f && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) bytes.append(buf.data(), n);
    if (f) std::fclose(f);
    // The sample's layout: 4 signals of 256 samples, then the annotation signal.
    const size_t ns = std::stoul(bytes.substr(252, 4));
    const size_t header = 256 * (ns + 1);
    const size_t annotation = 2 * std::stoul(bytes.substr(256 + 216 * ns + (ns - 1) * 8, 8));
    const size_t record = 4 * 256 * 2 + annotation;
    const size_t records = (bytes.size() - header) / record;
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t r = 0; r < records; ++r) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bytes.data() + header + r * record + 4 * 512);
            found += parse_tal_slice(p, annotation).record_onset_ticks.has_value();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["timed"] = static_cast<double>(found);
}

// Runs a program to its end; its exit code, or -1 when it did not exit normally.
// For comparison: EDFlib's own sample reader (edfread_physical_samples) on one file.
void BM_EDFlibReader(benchmark::State& state, const Case* c)
{
    for (auto _ : state) {
        EDFReader reader(c->files.front(), EDFReader::Decoding::edflib);
        auto data = reader.read_all();
        benchmark::DoNotOptimize(data.data());
    }
}

int run(const std::vector<std::string>& argv, rusage* usage = nullptr)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (usage) *usage = ru;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Maximum resident set of a child that loads the files once (none: the bare program).
double child_peak_mib(const std::vector<std::string>& files)
{
    std::vector<std::string> argv = {fs::read_symlink("/proc/self/exe").string(), "--load-once"};
    argv.insert(argv.end(), files.begin(), files.end());
    rusage ru{};
    if (run(argv, &ru) != 0) return -1;
    return static_cast<double>(ru.ru_maxrss) / 1024.0;  // kB to MiB
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--load-once") {
        if (argc == 2) return 0;
        EEGArray rec(std::vector<std::string>(argv + 2, argv + argc));
        return (rec.channel_count() == 0) ? 1 : 0;
    }

    char pattern[] = "/tmp/orvanta-load-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path tmp = pattern;
    const std::string tool = ORVANTA_SAMPLE_TOOL;
    std::cerr << "Writing the 24 h recordings into " << tmp << " ...\n";
    if (run({tool, "--hours", "24", (tmp / "day.edf").string()}) != 0 ||
        run({tool, "--hours", "24", "--split", (tmp / "day").string()}) != 0) {
        std::cerr << "make_sample_edf failed\n";
        fs::remove_all(tmp);
        return 1;
    }

    // The same day with one deviation that EDFlib refuses (the annotation signal's
    // prefiltering field is not blank): read by the lenient reader.
    {
        std::FILE* in = std::fopen((tmp / "day.edf").c_str(), "rb");
        std::FILE* out = std::fopen((tmp / "day_lenient.edf").c_str(), "wb");
        std::vector<char> buf(1 << 20);
        for (size_t n; in && out && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
            std::fwrite(buf.data(), 1, n, out);
        if (in) std::fclose(in);
        if (out) {
            // Five signals, the annotation signal last: its prefilter field at 256 + 136 x 5 + 4 x 80.
            std::fseek(out, 256 + 136 * 5 + 4 * 80, SEEK_SET);
            std::fwrite("HP:0Hz", 1, 6, out);
            std::fclose(out);
        }
    }

    const fs::path sample = ORVANTA_SAMPLE_DIR;
    g_cases = {
        {"sample_60min", {(sample / "orvanta_sample.edf").string()}},
        {"sample_60min_split",
         {(sample / "split/orvanta_sample_part1.edf").string(),
          (sample / "split/orvanta_sample_part2.edf").string()}},
        {"day_24h", {(tmp / "day.edf").string()}},
        {"day_24h_split", {(tmp / "day_part1.edf").string(), (tmp / "day_part2.edf").string()}},
        {"day_24h_lenient", {(tmp / "day_lenient.edf").string()}},
    };
    for (const auto& c : g_cases)
        benchmark::RegisterBenchmark(("load/" + c.name).c_str(), BM_Load, &c)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7)
            ->Iterations(1)
            ->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("parse_tals/day_24h", BM_ParseTALs, &g_cases[2])
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7)
        ->Iterations(1)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("edflib_reader/day_24h", BM_EDFlibReader, &g_cases[2])
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->Iterations(1)
        ->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double bare = child_peak_mib({});
    std::printf("\nPeak memory (max RSS of a child that loads once; bare program %.1f MiB)\n", bare);
    std::printf("%-20s %14s %16s %14s %10s\n", "case", "samples", "as doubles MiB", "peak RSS MiB", "ratio");
    for (const auto& c : g_cases) {
        int64_t samples = 0;
        {
            EEGArray rec(c.files);
            for (size_t k = 0; k < rec.channel_count(); ++k) samples += rec.channel_length(k);
        }
        const double doubles_mib = static_cast<double>(samples) * 8.0 / (1024.0 * 1024.0);
        const double peak = child_peak_mib(c.files);
        std::printf("%-20s %14lld %16.1f %14.1f %10.2f\n", c.name.c_str(), static_cast<long long>(samples),
                    doubles_mib, peak, peak / doubles_mib);
    }
    fs::remove_all(tmp);
    return 0;
}
