// orvanta-cli batch against the single commands it runs, and a Slurm array task
// against a local worker.
//   local:  32 cases, each its own copy of the generated 60-minute sample, PNG + CSV +
//           trends each. The single-case time is that of the three single commands
//           (dsa, csv, trends) run one after the other for the case; the batch runs
//           `batch MANIFEST -o OUT --outputs png,csv,trends --jobs CORES --quiet`.
//           Ratio: batch wall time / (sum of the single-case times / cores used), for
//           --jobs CORES and each --jobs=N,M,... given.
//   slurm:  8 of those cases one at a time, `--jobs 1` locally against `--slurm
//           --max-parallel 1` on a one-node cluster started here (root only), from
//           the submission to the summary; the difference per case is a task's overhead.
// Medians of --repetitions runs (default 3). A plain program: it prints its tables.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "../tests/support/SlurmCluster.h"
#include "support/ChildRun.h"

namespace fs = std::filesystem;

namespace {
const std::string kCli = std::getenv("ORVANTA_CLI") ? std::getenv("ORVANTA_CLI") : ORVANTA_CLI_PATH;
const std::string kSample = std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf";

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double timed(const std::vector<std::string>& args)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (run_child(kCli, args).exit_code != 0) {
        std::cerr << "orvanta-cli failed:";
        for (const auto& a : args) std::cerr << ' ' << a;
        std::cerr << std::endl;
        std::exit(1);
    }
    return seconds_since(t0);
}

fs::path write_manifest(const fs::path& dir, const std::vector<fs::path>& files, size_t count,
                        const std::string& name)
{
    std::ofstream csv(dir / name);
    csv << "case,files\n";
    for (size_t i = 0; i < count; ++i) csv << "case" << i << "," << files[i].string() << "\n";
    return dir / name;
}
}  // namespace

int main(int argc, char** argv)
{
    int repetitions = 3;
    std::vector<int> job_counts;
    bool slurm_part = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--repetitions=", 0) == 0) repetitions = std::stoi(arg.substr(14));
        if (arg.rfind("--jobs=", 0) == 0) {
            std::stringstream list(arg.substr(7));
            for (std::string n; std::getline(list, n, ',');) job_counts.push_back(std::stoi(n));
        }
        if (arg == "--no-slurm") slurm_part = false;
    }
    if (!fs::exists(kSample)) {
        std::cerr << "sample recording missing; build the sample_recording target" << std::endl;
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path dir = fs::temp_directory_path() / "orvanta_batch_bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    const size_t cases = 32;
    std::vector<fs::path> files;
    for (size_t i = 0; i < cases; ++i) {
        files.push_back(dir / "in" / ("case" + std::to_string(i) + ".edf"));
        fs::copy_file(kSample, files.back());
    }
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    const int cores = CPU_COUNT(&set);
    if (std::find(job_counts.begin(), job_counts.end(), cores) == job_counts.end())
        job_counts.push_back(cores);

    const fs::path manifest_all = write_manifest(dir, files, cases, "cases.csv");
    std::vector<double> sums;
    std::map<int, std::vector<double>> walls;
    for (int r = 0; r < repetitions; ++r) {
        double sum = 0;
        for (size_t i = 0; i < cases; ++i) {
            const std::string f = files[i].string(), o = (dir / "single").string();
            sum += timed({"dsa", f, "-o", o + ".png"}) + timed({"csv", f, "-o", o + ".csv"}) +
                   timed({"trends", f, "-o", o + "_trends.csv"});
        }
        sums.push_back(sum);
        for (const int jobs : job_counts) {
            fs::remove_all(dir / "out");
            walls[jobs].push_back(
                timed({"batch", manifest_all.string(), "-o", (dir / "out").string(), "--outputs",
                       "png,csv,trends", "--jobs", std::to_string(jobs), "--quiet"}));
        }
    }
    const double sum = median(sums);
    std::cout
        << "Sum of the " << cases << " single-case times: " << sum << " s (" << sum / cases
        << " s per case); " << cores << " cores.\n\n"
        << "| --jobs | batch wall time (s) | sum / jobs (s) | wall / (sum / jobs) |\n|---|---|---|---|\n";
    for (const int jobs : job_counts) {
        const double wall = median(walls[jobs]);
        std::cout << "| " << jobs << " | " << wall << " | " << sum / jobs << " | " << wall / (sum / jobs)
                  << " |\n";
    }
    std::cout << std::endl;
    if (!slurm_part) return 0;

    SlurmCluster cluster;
    if (!cluster.problem().empty()) {
        std::cout << "Slurm part skipped: " << cluster.problem() << std::endl;
        return 0;
    }
    const size_t few = 8;
    const fs::path manifest = write_manifest(dir, files, few, "few.csv");
    std::vector<double> local, slurm;
    for (int r = 0; r < repetitions; ++r) {
        fs::remove_all(dir / "local");
        local.push_back(timed({"batch", manifest.string(), "-o", (dir / "local").string(), "--outputs",
                               "png,csv,trends", "--jobs", "1", "--quiet"}));
        fs::remove_all(dir / "slurm");
        const auto t0 = std::chrono::steady_clock::now();
        timed({"batch", manifest.string(), "-o", (dir / "slurm").string(), "--outputs", "png,csv,trends",
               "--slurm", "--max-parallel", "1"});
        if (!SlurmCluster::wait_for_empty_queue(std::chrono::seconds(600))) {
            std::cerr << "the Slurm jobs did not end in 10 minutes" << std::endl;
            return 1;
        }
        while (!fs::exists(dir / "slurm" / "summary.csv") && seconds_since(t0) < 620)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slurm.push_back(seconds_since(t0));
    }
    const double l = median(local), s = median(slurm);
    std::cout << "| cases, one at a time | local workers (s) | Slurm array + gather job (s) | "
                 "overhead per case (s) |\n|---|---|---|---|\n"
              << "| " << few << " | " << l << " | " << s << " | " << (s - l) / few << " |" << std::endl;
    fs::remove_all(dir);
    return 0;
}
