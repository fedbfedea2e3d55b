#pragma once
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "support/EDFFixture.h"

// Six short cases for batch runs, in `folder` with a manifest "cases.csv": c1 to c6,
// 3 minutes at 128 Hz with a tone of its own on each channel; c3's file is damaged,
// c4 is split in two files, c5 reads channel R1 and starts at minute 2.
struct BatchCases {
    std::filesystem::path folder, manifest;

    explicit BatchCases(const std::filesystem::path& where) : folder(where), manifest(where / "cases.csv")
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder / "edf");
        std::string csv = "case,files,start,channel\n";
        for (int c = 1; c <= 6; ++c) {
            const std::string name = "c" + std::to_string(c);
            EDFFileSpec edf;
            edf.records = c == 4 ? 90 : 180;
            for (const char* label : {"L1", "L2", "R1", "R2"}) {
                const double hz = 3.0 + c + (label[0] == 'R' ? 4 : 0) + (label[1] == '2' ? 2 : 0);
                edf.channels.push_back({label, 128, [hz, c](long long i) {
                                            const double t = double(i) / 128.0;
                                            return 40.0 * std::sin(2 * M_PI * hz * t) +
                                                   5.0 * std::sin(2 * M_PI * (17.0 + c) * t + 0.3 * c);
                                        }});
            }
            std::string files;
            if (c == 3) {
                write_bytes(folder / "edf" / (name + ".edf"), "0       this is no EDF header");
                files = "edf/" + name + ".edf";
            } else if (c == 4) {
                write_edf(folder / "edf" / "c4_part1.edf", edf);
                for (auto& ch : edf.channels) {
                    auto first = ch.value;
                    ch.value = [first](long long i) { return first(i + 90 * 128); };
                }
                write_edf(folder / "edf" / "c4_part2.edf", edf);
                files = "edf/c4_part1.edf;edf/c4_part2.edf";
            } else {
                write_edf(folder / "edf" / (name + ".edf"), edf);
                files = "edf/" + name + ".edf";
            }
            csv += name + "," + files + (c == 5 ? ",2,R1" : ",,") + "\n";
        }
        std::ofstream(manifest) << csv;
    }

    // The batch's options for these short cases: a 2-minute window ending at 2.5 min.
    static std::vector<std::string> options()
    {
        return {"--outputs", "png,csv,trends", "--slow-time", "2", "--start", "2.5"};
    }
};

inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of OUTDIR/summary.csv, header first.
inline std::vector<std::string> summary_lines(const std::filesystem::path& outdir)
{
    std::vector<std::string> lines;
    std::ifstream in(outdir / "summary.csv");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// orvanta-cli batch MANIFEST -o OUTDIR with the cases' options, then `more`.
inline std::vector<std::string> batch_args(const std::filesystem::path& manifest,
                                           const std::filesystem::path& outdir,
                                           std::vector<std::string> more = {})
{
    std::vector<std::string> args{"batch", manifest.string(), "-o", outdir.string()};
    for (const auto& a : BatchCases::options()) args.push_back(a);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The summary row of the case `name`, empty when it has none.
inline std::string row_of(const std::vector<std::string>& lines, const std::string& name)
{
    for (const auto& line : lines)
        if (line.rfind(name + ",", 0) == 0) return line;
    return {};
}
