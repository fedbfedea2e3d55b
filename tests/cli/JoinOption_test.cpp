// --join clock on the commands that load, and the sample's default outputs byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/support/RunCli.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs the sha256sum tool and keeps the first 64 characters it prints, the hex digest ahead of the
// file name. If the pipe can't open or nothing is printed, the result is empty and matches none of
// the expected digests.
std::string sha256_of(const fs::path& file)
{
    FILE* pipe = ::popen(("sha256sum " + shell_quoted(file.string())).c_str(), "r");
    if (!pipe) return {};
    char buf[65] = {};
    const size_t got = std::fread(buf, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(buf, got);
}
}  // namespace

TEST(JoinOption, ClockPlacesTheFilesOnEveryCommandThatLoads)
{
    TempDir dir;
    // Ten records of 256 samples make 2560 samples, 10 s at 256 Hz. Only the start changes between
    // the two files, so the second begins at 15 s, five seconds after the first ends.
    EDFFileSpec fixture_file;
    fixture_file.records = 10;
    fixture_file.channels = {{"L1", 256, constant_signal(5)}};
    write_edf(dir / "a.edf", fixture_file);
    fixture_file.start_s = 15;
    write_edf(dir / "b.edf", fixture_file);
    const std::string a = (dir / "a.edf").string(), b = (dir / "b.edf").string();

    const CliRun end = run_orvanta_cli({"info", a, b});
    EXPECT_EQ(end.exit_code, 0) << end.out;
    EXPECT_TRUE(contains(end.out, "5 s after " + a + " ends, by the start times in their headers"))
        << end.out;
    // End to end the gap is reported but not filled: 2 x 2560 = 5120 samples.
    EXPECT_TRUE(contains(end.out, " 5120 samples")) << end.out;

    const CliRun clock = run_orvanta_cli({"info", "--join", "clock", a, b});
    EXPECT_EQ(clock.exit_code, 0) << clock.out;
    EXPECT_TRUE(contains(clock.out, "placed by the clock, each channel holds zeros in the gap")) << clock.out;
    // By the clock the gap counts too: 2560 + 5 x 256 + 2560 = 6400 samples.
    EXPECT_TRUE(contains(clock.out, " 6400 samples")) << clock.out;

    // The time table from 12 s to 15 s: by the clock the gap between the files.
    const fs::path table = dir / "t.csv";
    // Both times are in minutes: 0.2 min is 12 s and 0.05 min is 3 s, so the window lies wholly
    // within the gap from 10 s to 15 s.
    const CliRun csv = run_orvanta_cli({"csv", a, b, "-o", table.string(), "--table", "time", "--join",
                                        "clock", "--slow-time", "0.05", "--start", "0.2"});
    ASSERT_EQ(csv.exit_code, 0) << csv.out;
    const std::string text = read_file(table);
    EXPECT_TRUE(contains(text, "\n12.0,0.0\n")) << text.substr(0, 200);
    // The comma ties the search to the amplitude column; a time such as 14.9 would match without
    // it.
    EXPECT_FALSE(contains(text, ",4.9")) << "no sample of either file in the gap";

    const CliRun bad = run_orvanta_cli({"info", "--join", "sideways", a});
    EXPECT_EQ(bad.exit_code, 2) << bad.out;
}

// Reading more of the world changes nothing for a clean file: the sample's tables and
// mesh keep their bytes.
TEST(JoinOption, TheSamplesDefaultOutputsKeepTheirBytes)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    const struct {
        std::vector<std::string> args;
        const char* name;
        const char* sha256;
        bool date_time_column = false;  // the sample's start is valid: digest the table without it
    } outputs[] = {
        {{"csv"}, "dsa.csv", "08988b2e5f3bfa2537ffc0d32bd9b9e898753b9386e862024d6e63da35d9fd2b"},
        {{"csv", "--table", "time"},
         "time.csv",
         "359d00da71715cfea5df56bdd7a1259af6e39db2ae870ff579839cbb9bf274b3"},
        {{"trends"}, "trends.csv", "b098ea4bec830e4b61b8cba27ad187e8d28c9353c7294155452edd7619b624c7", true},
        {{"spectrogram"}, "terrain.stl", "36265acdcd38d8f22efc2da5d3d8061f4e1dedb77cc3772182fc7fe427c49fc9"},
    };
    for (const auto& o : outputs) {
        std::vector<std::string> args = o.args;
        // The recording goes straight after the command, so {"csv", "--table", "time"} becomes
        // csv, the sample, --table time and then -o with its path.
        args.insert(args.begin() + 1, sample);
        args.insert(args.end(), {"-o", (dir / o.name).string()});
        const CliRun run = run_orvanta_cli(args);
        ASSERT_EQ(run.exit_code, 0) << o.name << ": " << run.out;
        fs::path digested = dir / o.name;
        if (o.date_time_column) {
            // Every line ends with the added column; the rest is the table as it was.
            const std::string text = read_file(digested);
            std::string rest;
            // Cuts each line at its last comma. The table must end without a newline: after one,
            // the empty last piece would find the comma of the line before and fail the check
            // against the line's start.
            for (size_t from = 0; from <= text.size();) {
                size_t end = text.find('\n', from);
                if (end == std::string::npos) end = text.size();
                const size_t last_comma = text.rfind(',', end - 1);
                ASSERT_NE(last_comma, std::string::npos);
                ASSERT_GT(last_comma, from);
                rest += text.substr(from, last_comma - from);
                // A newline goes back only where the table had one, since the digest covers every
                // byte.
                if (end < text.size()) rest += '\n';
                from = end + 1;
            }
            digested = dir / "without_date_time.csv";
            write_bytes(digested, rest);
        }
        EXPECT_EQ(sha256_of(digested), o.sha256) << o.name;
    }
}
