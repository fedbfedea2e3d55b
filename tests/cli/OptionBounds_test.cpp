// orvanta-cli refuses every number option beyond what the code can hold, naming the
// option and its bound, and writes nothing: the checks are the request functions', so
// the window refuses the same values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

TEST(OptionBounds, EachOptionBeyondItsBoundIsRefusedByNameAndWritesNothing)
{
    const std::string sample = testpaths::sample_file().string();
    struct Case {
        std::vector<std::string> args;  // after the command and the recording
        const char* output;
        const char* expected;  // on standard error
    };
    const Case cases[] = {
        {{"dsa", "--start", "1e308"}, "late.mp4", "--start: must be at most 1000000 min"},
        {{"dsa", "--start", "1e308"}, "late.png", "--start: must be at most 1000000 min"},
        {{"csv", "--start", "1e308"}, "late.csv", "--start: must be at most 1000000 min"},
        {{"spectrogram", "--floor-height", "1e308"},
         "t.stl",
         "--floor-height: must be -1000000 to 1000000 dB"},
        {{"spectrogram", "--smoothing", "-1"}, "t.stl", "--smoothing: must be 0 to 100"},
        {{"trends", "--bsr-min-duration", "1e17"},
         "trends.csv",
         "--bsr-min-duration: must be above 0 and at most the BSR window of 60 s"},
        {{"trends", "--bsr-window", "1e308"},
         "trends.csv",
         "--bsr-window: must be above 0 and at most 86400 s"},
        {{"trends", "--band-edges", "100,200,300,400,500"},
         "trends.csv",
         "--band-edges: must be below the table's top of 40 Hz, each edge"},
        {{"spectrogram", "--min-db", "10", "--max-db", "-10"},
         "t.stl",
         "Min dB (10) must be below Max dB (-10)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args{c.args.front(), sample, "-o", (dir / c.output).string()};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const CliRun r = run_orvanta_cli(args);
        EXPECT_NE(r.exit_code, 0) << c.expected << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_TRUE(fs::is_empty(dir.path())) << c.expected;
    }
}
