// Peak memory and wall time of whole orvanta-cli commands on long recordings: does what
// a command holds grow with the length of the recording?
//
// Inputs: 4-channel, 256 Hz recordings with 1 s records written by make_sample_edf into
// a temporary folder (24 and 72 hours by default; --hours 24,72,... to choose). Each
// command runs as a fresh child process, --runs times (default 5); the table gives the
// median wall time and the median peak resident set (wait4's ru_maxrss):
//   info FILE
//   annotations FILE -o OUT.csv
//   dsa FILE -o OUT.png --start END_MIN     (the still that ends at the recording's end)
//   csv FILE -o OUT.csv --table time --start END_MIN-21  (20 minutes near the end)
//   spectrogram FILE -o OUT.stl --start END_MIN
//   trends FILE -o OUT.csv
//   dsa FILE -o OUT.mp4 --start END_MIN-60 --sef --sound --time-panel --freq-panel --sef-panel
//                                           (the last hour as a video, every panel)
//   dsa FILE -o OUT.gif --start END_MIN-60  (the same hour as a GIF, the DSA panel)
//   dsa FILE -o OUT.png --start END_MIN --display bilateral   (the bilateral still at the end)
//   dsa FILE -o OUT.png --start END_MIN --artefacts           (the still with artefact marks)
// --only NAME,NAME,... runs only the commands of those names (the table's first column).
// ORVANTA_CLI_BEFORE=/path/to/orvanta-cli adds the same runs of another build, for a
// before/after table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildRun.h"

namespace fs = std::filesystem;

namespace {

struct Figures {
    double wall_s = 0, rss_mib = 0;
    bool ok = true;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Figures measure(const std::string& cli, const std::vector<std::string>& args, int runs)
{
    std::vector<double> walls, peaks;
    Figures f;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = run_child(cli, args);
        const auto t1 = std::chrono::steady_clock::now();
        if (run.exit_code != 0) f.ok = false;
        walls.push_back(std::chrono::duration<double>(t1 - t0).count());
        peaks.push_back(static_cast<double>(run.max_rss_kb) / 1024.0);
    }
    f.wall_s = median(walls);
    f.rss_mib = median(peaks);
    return f;
}

std::vector<int> hours_of(const std::string& text)
{
    std::vector<int> out;
    std::stringstream s(text);
    for (std::string part; std::getline(s, part, ',');) out.push_back(std::stoi(part));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> hours = {24, 72};
    int runs = 5;
    std::string only;  // ",name,name,"; empty: every command
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--hours") hours = hours_of(argv[i + 1]);
        if (opt == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--only") only = "," + std::string(argv[i + 1]) + ",";
    }
    const std::string cli = ORVANTA_CLI_PATH;
    const char* before = std::getenv("ORVANTA_CLI_BEFORE");

    char pattern[] = "/tmp/orvanta-command-memory-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path tmp = pattern;

    std::printf("%-8s %-12s %12s %12s", "hours", "command", "wall s", "peak MiB");
    if (before) std::printf(" %12s %12s", "before s", "before MiB");
    std::printf("\n");
    int failures = 0;
    for (const int h : hours) {
        const std::string file = (tmp / ("rec_" + std::to_string(h) + "h.edf")).string();
        if (run_child(ORVANTA_SAMPLE_TOOL, {"--hours", std::to_string(h), file}).exit_code != 0) {
            std::fprintf(stderr, "make_sample_edf failed for %d h\n", h);
            ++failures;
            continue;
        }
        const std::string end_min = std::to_string(h * 60);
        const std::string csv = (tmp / "out.csv").string(), png = (tmp / "out.png").string(),
                          stl = (tmp / "out.stl").string(), mp4 = (tmp / "out.mp4").string(),
                          gif = (tmp / "out.gif").string();
        const std::string last_hour = std::to_string(h * 60 - 60);
        const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
            {"info", {"info", file}},
            {"annotations", {"annotations", file, "-o", csv}},
            {"dsa_end", {"dsa", file, "-o", png, "--start", end_min}},
            {"time_csv_end",
             {"csv", file, "-o", csv, "--table", "time", "--start", std::to_string(h * 60 - 21)}},
            {"stl_end", {"spectrogram", file, "-o", stl, "--start", end_min}},
            {"trends", {"trends", file, "-o", csv}},
            {"mp4_last_h",
             {"dsa", file, "-o", mp4, "--start", last_hour, "--sef", "--sound", "--time-panel",
              "--freq-panel", "--sef-panel"}},
            {"gif_last_h", {"dsa", file, "-o", gif, "--start", last_hour}},
            {"bilateral", {"dsa", file, "-o", png, "--start", end_min, "--display", "bilateral"}},
            {"artefacts", {"dsa", file, "-o", png, "--start", end_min, "--artefacts"}},
        };
        for (const auto& [name, args] : commands) {
            if (!only.empty() && only.find("," + name + ",") == std::string::npos) continue;
            const Figures now = measure(cli, args, runs);
            std::printf("%-8d %-12s %12.3f %12.1f", h, name.c_str(), now.wall_s, now.rss_mib);
            failures += !now.ok;
            if (before) {
                const Figures then = measure(before, args, runs);
                std::printf(" %12.3f %12.1f", then.wall_s, then.rss_mib);
                failures += !then.ok;
            }
            std::printf("%s\n", now.ok ? "" : "  (failed)");
            std::fflush(stdout);
        }
        fs::remove(file);
    }
    fs::remove_all(tmp);
    return failures == 0 ? 0 : 1;
}
