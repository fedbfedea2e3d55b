// The displays and the artefact options of orvanta-cli on the generated sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/support/RunCli.h"
#include "render/ParameterRecord.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace {
// Lets the tests pin a phrase of the output while the text around it stays free to change.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
}  // namespace

// The single channel stays what it was before the displays existed: the sample's
// default still, DSA table and trend table have the bytes they had then.
TEST(DisplayCli, TheSingleDisplayIsTheDefaultByteForByte)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    struct Case {
        std::vector<std::string> args;
        std::string output, sha256;
    };
    // Each hash covers the entire output file, so a changed digit format in a table or a single
    // changed byte in the PNG fails the test. An intended change of output needs a new hash here.
    const Case cases[] = {
        {{"csv", sample}, "dsa.csv", "08988b2e5f3bfa2537ffc0d32bd9b9e898753b9386e862024d6e63da35d9fd2b"},
        {{"trends", sample},
         "trends.csv",
         "e1549c8f800468129d6cb77ffc7977d9285da0fad6f1bdb85967938e67d0c3b8"},
        {{"dsa", sample, "--start", "40"},
         "dsa.png",
         "8ef5fb18ff9fc11ddd6f7110eb7a77fb6cec105b8d082634e5d1873e4efa0c38"},
    };
    for (const Case& c : cases) {
        // Both passes are held to the same hash, which shows that leaving out --display and naming
        // single give identical files. The second pass writes to the same path as the first.
        for (bool explicit_single : {false, true}) {
            // A fresh copy for each pass keeps the options appended here out of the next one.
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"-o", (dir / c.output).string()});
            if (explicit_single) args.insert(args.end(), {"--display", "single"});
            const CliRun run = run_orvanta_cli(args);
            ASSERT_EQ(run.exit_code, 0) << run.out;
            EXPECT_EQ(file_sha256(dir / c.output), c.sha256)
                << c.output << (explicit_single ? " --display single" : "");
        }
    }
}

// Three runs share one folder under different output names: a two-sided table, a mirrored image
// with artefact marking, and asymmetry trends.
TEST(DisplayCli, BilateralOutputsAndTheArtefactSummary)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    // The left side names one channel and the right side an average, so both forms of the side
    // labels appear in one table.
    CliRun run = run_orvanta_cli({"csv", sample, "-o", (dir / "b.csv").string(), "--display", "bilateral",
                                  "--left", "L2", "--right", "mean"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::string table = read_file(dir / "b.csv");
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with the left table. The newline that opens the next expectation makes the right table's
    // heading start a line further down. The doubled backslash is a single one in the file.
    EXPECT_EQ(table.rfind("Left (L2): Frequency (Hz) \\ Time (min),0.0,", 0), 0u);
    EXPECT_TRUE(contains(table, "\nRight (mean of R1 and R2): Frequency (Hz) \\ Time (min),0.0,"));

    // --mask-artefacts is accepted here because --artefacts comes with it; the bad-usage test
    // below shows it refused alone.
    run = run_orvanta_cli({"dsa", sample, "-o", (dir / "m.png").string(), "--display", "mirrored",
                           "--artefacts", "--mask-artefacts", "--amplitude-limit", "50"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "Image Generated"));
    // Each channel needs its own summary line. The expected text stops after the clipping count,
    // so whatever follows it on the line is not pinned.
    for (const char* channel : {"L1", "L2", "R1", "R2"})
        EXPECT_TRUE(contains(run.out,
                             std::string("Artefacts in ") + channel + " (1440 epochs): 0 flat, 0 clipping, "))
            << run.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "m.png"));

    run = run_orvanta_cli({"trends", sample, "-o", (dir / "t.csv").string(), "--display", "asymmetry"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    // The leading comma means the asymmetry heading is matched as a later column, not as the
    // first.
    EXPECT_TRUE(contains(read_file(dir / "t.csv"), ",Gamma asymmetry (L-R)/(L+R)"));
}

// Adds one faulty option set at a time to an otherwise ordinary dsa command, so the exit code 2
// can be put down to that set.
TEST(DisplayCli, BadDisplayOptionsAreBadUsage)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    const std::string out = (dir / "x.png").string();
    // The rows are an unknown display, R1 given as the left side, a zero asymmetry range, masking
    // without detection, and a zero clip percentage.
    for (const auto& extra : std::vector<std::vector<std::string>>{{"--display", "stereo"},
                                                                   {"--left", "R1"},
                                                                   {"--asym-range", "0"},
                                                                   {"--mask-artefacts"},
                                                                   {"--artefacts", "--clip-percent", "0"}}) {
        std::vector<std::string> args = {"dsa", sample, "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = run_orvanta_cli(args);
        EXPECT_EQ(run.exit_code, 2) << extra[0] << ": " << run.out;
        // All rows share this output path, so it must still be absent after each refused run.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// --db-range auto on the displays: both sides' cells, or the asymmetry's differences
// unless --asym-range is given; the console and the record say what was chosen.
TEST(DisplayCli, TheAutoRangeOfTheDisplaysIsPrintedAndRecorded)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    // Returns the console text and the settings object of the record, which is read from the
    // output name plus ".json", as in b.png.json. The exit code is checked with EXPECT because
    // GoogleTest's ASSERT macros return without a value and would not compile in a lambda that
    // returns a pair.
    const auto run_with = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "dsa", sample, "-o", (dir / name).string(), "--start", "40", "--db-range", "auto", "--record"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = run_orvanta_cli(args);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        return std::make_pair(run.out, nlohmann::json::parse(read_file(dir / (name + ".json")))["settings"]);
    };

    // Both sides' 48480 cells.
    auto [out, settings] = run_with("b.png", {"--display", "bilateral"});
    // The printed limits are the percentiles taken outward to whole decibels: -45.3 becomes -46
    // and 2.1 becomes 3.
    EXPECT_TRUE(contains(out, "Auto dB Range: Min dB -46, Max dB 3 (2nd percentile -45.3 dB, 98th percentile "
                              "2.1 dB of 96960 cells"))
        << out;
    EXPECT_EQ(settings["min_db_power"], -46);
    // Two sides of 48480 cells each make 96960.
    EXPECT_EQ(settings["db_range"]["chosen"]["cells"], 96960);

    std::tie(out, settings) = run_with("a.png", {"--display", "asymmetry"});
    // One range serves both signs, so 12.8 becomes 13 and is printed as -13 to +13. The count is
    // 48480, not 96960, because a left and a right cell give one difference.
    EXPECT_TRUE(contains(out,
                         "Auto dB Range: L - R -13 to +13 dB (98th percentile of |L - R| 12.8 dB of 48480 "
                         "cells; median L - R 0.0 dB)."))
        << out;
    EXPECT_EQ(settings["db_range"]["asymmetry"]["half_range_db"], 13.0);
    EXPECT_EQ(settings["db_range"]["asymmetry"]["chosen"]["cells"], 48480);
    // The automatic choice goes to the difference range here; the power minimum is -40, not the
    // -46 chosen in the bilateral run.
    EXPECT_EQ(settings["min_db_power"], -40);

    // An explicit --asym-range wins over --db-range auto: 10 is recorded and no automatic range is
    // printed.
    std::tie(out, settings) = run_with("g.png", {"--display", "asymmetry", "--asym-range", "10"});
    EXPECT_FALSE(contains(out, "Auto dB Range")) << out;
    EXPECT_EQ(settings["db_range"]["asymmetry"]["half_range_db"], 10.0);
    // On a non-const nlohmann object a missing key reads as null, so this holds whether the record
    // has a null there or no such key.
    EXPECT_TRUE(settings["db_range"]["asymmetry"]["chosen"].is_null());
}
