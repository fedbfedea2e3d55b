// The colour range that fits the data (--db-range auto) and the sample's default
// outputs, which the picture options leave byte for byte as they were.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "figure/JetColormap.h"
#include "render/ParameterRecord.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Runs the command-line program on the sample recording, on a quieter copy of it and on a shared
// EDF recording, and judges the results from outside: exit code, printed text, file digests, the
// JSON record and the colours of the picture. quiet_copy makes a recording that the default range
// fits badly, and end_colour_share turns "the picture is saturated" into a number. Each test
// writes into a TempDir of its own. The digest tests put the output path fourth in their argument
// lists, so that they can read it back as args[3].
const std::string kSample = testpaths::sample_file().string();

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The sample with every ordinary signal's physical range divided by 100: the same
// picture 40 dB quieter.
fs::path quiet_copy(const TempDir& dir)
{
    std::string bytes = read_file(kSample);
    // An EDF header starts with 256 bytes whose last four, at 252, hold the number of signals. The
    // signals' fields follow, grouped by field: the labels of 16 bytes for each signal first, then
    // the next field for each signal.
    const int ns = std::stoi(bytes.substr(252, 4));
    for (int i = 0; i < ns; ++i) {
        // The annotation signal holds text and no voltages, so its range stays as it is.
        if (bytes.substr(256 + 16 * i, 16).starts_with("EDF Annotations")) continue;
        // Per signal, label (16), transducer (80) and dimension (8) come first, so the physical
        // minimum is at 104 and the maximum at 112. Scaling both divides gain and offset alike by
        // 100, which is 20 * log10(100) = 40 dB.
        for (int field : {104, 112}) {
            const double value = std::stod(bytes.substr(static_cast<size_t>(256 + field * ns + 8 * i), 8));
            // The field is 8 characters wide and std::to_string writes six decimals, so the text
            // is cut: -3276.8 / 100 gives "-32.768000" and is stored as "-32.7680".
            set_signal_field(bytes, field, 8, i, std::to_string(value / 100).substr(0, 8));
        }
    }
    const fs::path quiet = dir / "quiet.edf";
    write_bytes(quiet, bytes);
    return quiet;
}

// Share of the DSA panel's pixels (the middle of a 1080p still) in the colour map's
// lowest or highest colour.
double end_colour_share(const fs::path& png)
{
    const QImage image(QString::fromStdString(png.string()));
    const QRgb lowest = jet_level(0), highest = jet_level(kJetLevels - 1);
    int ends = 0, all = 0;
    // A step of 4 is fine enough for a share: 200 rows by 325 columns give 65000 samples.
    for (int y = 100; y < 900; y += 4)
        for (int x = 200; x < 1500; x += 4) {
            // Setting the alpha bits lets a pixel match an opaque colour whatever alpha the image
            // reports.
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            ends += p == lowest || p == highest;
            ++all;
        }
    return static_cast<double>(ends) / all;
}

}  // namespace

TEST(PictureOptions, TheSamplesDefaultOutputsAreByteForByteAsBefore)
{
    // Digests of the outputs as they were before the picture options existed.
    TempDir dir;
    // One picture, one table and one mesh, none with a picture option. A digest pins the bytes, so
    // even a change that nobody would see in the picture fails here.
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{"dsa", kSample, "-o", (dir / "still.png").string()},
         "44954bbd6ef16ca450809de2f9f14e98ddeefd0d8ae0e35662b8e29fc2876d39"},
        {{"csv", kSample, "-o", (dir / "dsa.csv").string()},
         "08988b2e5f3bfa2537ffc0d32bd9b9e898753b9386e862024d6e63da35d9fd2b"},
        {{"spectrogram", kSample, "-o", (dir / "terrain.stl").string()},
         "36265acdcd38d8f22efc2da5d3d8061f4e1dedb77cc3772182fc7fe427c49fc9"},
    };
    for (const auto& [args, digest] : runs) {
        const CliRun run = run_orvanta_cli(args);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        // The sample must not set off the saturation warning. The warning is printed text, so the
        // digests would miss it.
        EXPECT_FALSE(contains(run.out, "saturates")) << run.out;
        EXPECT_EQ(file_sha256(args[3]), digest) << args[3];
    }
}

TEST(PictureOptions, TheSinglesStillAndAnimationWithEveryPictureOptionAreByteForByteAsBefore)
{
    // Digests of the outputs as they were before the bilateral displays took the options.
    TempDir dir;
    const std::vector<std::string> options = {"--db-range", "auto", "--clock-time", "--title", "auto"};
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{"dsa", kSample, "-o", (dir / "still.png").string(), "--start", "40"},
         "ae059768a6958fb3716e5d08a580b56d80ddb89d1f900c992e84bcb753821529"},
        {{"dsa", kSample, "-o", (dir / "last.gif").string(), "--start", "59.5", "--sef", "--sef-panel",
          "--freq-panel", "--resolution", "360p"},
         "b762ab4cdf45a3da815ec16adf406fbbd9f23dcde7f281dc7d66d2ff95c70a22"},
    };
    // Taken by copy, because the common options are appended to the list.
    for (auto [args, digest] : runs) {
        // Appending at the end leaves the output path at index 3.
        args.insert(args.end(), options.begin(), options.end());
        const CliRun run = run_orvanta_cli(args);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(file_sha256(args[3]), digest) << args[3];
    }
}

TEST(PictureOptions, AutoRangeFitsAQuietRecordingWhereTheFixedOneSaturates)
{
    TempDir dir;
    const fs::path quiet = quiet_copy(dir);

    // No range option here, so the default range applies, whose minimum of -40 dB lies above
    // nearly all of the quiet copy.
    const CliRun fixed = run_orvanta_cli({"dsa", quiet.string(), "-o", (dir / "fixed.png").string()});
    ASSERT_EQ(fixed.exit_code, 0) << fixed.out;
    EXPECT_TRUE(contains(fixed.out,
                         "The colour range saturates the picture: 97 % of its cells are at or below "
                         "Min dB (-40)"))
        << fixed.out;
    // The warning also names the range that auto would pick; it must agree with what the run with
    // auto reports below.
    EXPECT_TRUE(contains(fixed.out, "Auto dB Range would choose Min dB -77, Max dB -38")) << fixed.out;
    // The message counts cells and this counts pixels of the finished image, so the limit stays
    // well below 97 %.
    EXPECT_GT(end_colour_share(dir / "fixed.png"), 0.8);

    const CliRun automatic = run_orvanta_cli(
        {"dsa", quiet.string(), "-o", (dir / "auto.png").string(), "--db-range", "auto", "--record"});
    ASSERT_EQ(automatic.exit_code, 0) << automatic.out;
    // The limits are the percentiles widened to whole decibels: -76.5 goes down to -77 and -38.5
    // up to -38.
    EXPECT_TRUE(contains(automatic.out,
                         "Auto dB Range: Min dB -77, Max dB -38 (2nd percentile -76.5 dB, 98th "
                         "percentile -38.5 dB of 48480 cells"))
        << automatic.out;
    // About 4 % of the cells lie outside the 2nd to 98th percentile, so a limit of a tenth leaves
    // a margin.
    EXPECT_LT(end_colour_share(dir / "auto.png"), 0.1);
    // The record lies beside the picture, under the picture's full name with ".json" added.
    const auto record = nlohmann::json::parse(read_file(dir / "auto.png.json"));
    EXPECT_EQ(record["settings"]["min_db_power"], -77);
    EXPECT_EQ(record["settings"]["max_db_power"], -38);
    EXPECT_EQ(record["settings"]["db_range"]["auto"], true);
    EXPECT_EQ(record["settings"]["db_range"]["low_percentile"], 2.0);
    EXPECT_EQ(record["settings"]["db_range"]["high_percentile"], 98.0);
    EXPECT_EQ(record["settings"]["db_range"]["chosen"]["cells"], 48480);
    // The printed percentile has one decimal, so the recorded number may differ from it by half of
    // that last digit.
    EXPECT_NEAR(record["settings"]["db_range"]["chosen"]["low_percentile_db"].get<double>(), -76.5, 0.05);
    // "request" keeps what was asked for, while "settings" above holds the limits that came out of
    // it.
    EXPECT_EQ(record["request"]["auto_db_range"], true);

    // The sample itself: the same range 40 dB up; narrower percentiles narrow it.
    const CliRun sample =
        run_orvanta_cli({"dsa", kSample, "-o", (dir / "s.png").string(), "--db-range", "auto"});
    // The space after the 2 ends the number; without it a maximum of 20 or 25 would match too.
    EXPECT_TRUE(contains(sample.out, "Auto dB Range: Min dB -37, Max dB 2 ")) << sample.out;
    const CliRun narrow =
        run_orvanta_cli({"dsa", kSample, "-o", (dir / "n.png").string(), "--db-range", "auto",
                         "--db-low-percentile", "25", "--db-high-percentile", "75"});
    // The middle half of the cells needs 14 dB (-23 to -9) where the default percentiles took 39
    // dB (-37 to 2).
    EXPECT_TRUE(contains(narrow.out, "Min dB -23, Max dB -9 (25th percentile -22.5 dB, 75th percentile"))
        << narrow.out;

    // The 3D outputs and the STL's heights take it too (the floor 10 dB below -77).
    const CliRun stl = run_orvanta_cli(
        {"spectrogram", quiet.string(), "-o", (dir / "t.stl").string(), "--db-range", "auto"});
    EXPECT_EQ(stl.exit_code, 0) << stl.out;
    EXPECT_TRUE(contains(stl.out, "Auto dB Range: Min dB -77, Max dB -38")) << stl.out;
    ASSERT_EQ(run_orvanta_cli({"spectrogram", quiet.string(), "-o", (dir / "fixed.stl").string()}).exit_code,
              0);
    // Different bytes show that the range reaches the mesh itself and not just the printed
    // message.
    EXPECT_NE(read_file(dir / "t.stl"), read_file(dir / "fixed.stl"));
}

TEST(PictureOptions, BadRangeOptionsAreUsageErrors)
{
    const CliRun dsa_help = run_orvanta_cli({"dsa", "--help"});
    const CliRun terrain_help = run_orvanta_cli({"spectrogram", "--help"});
    for (const char* option : {"--db-range", "--db-low-percentile", "--db-high-percentile", "--clock-time"}) {
        EXPECT_TRUE(contains(dsa_help.out, option)) << option;
        EXPECT_TRUE(contains(terrain_help.out, option)) << option;
    }
    EXPECT_TRUE(contains(dsa_help.out, "--title"));

    TempDir dir;
    // An unknown word, percentiles in the wrong order, a percentile above 100 and an unknown title
    // choice. The percentile cases leave out --db-range, so the values must be checked even when
    // auto is not asked for.
    const std::vector<std::vector<std::string>> bad = {
        {"--db-range", "wide"},
        {"--db-low-percentile", "98", "--db-high-percentile", "2"},
        {"--db-high-percentile", "101"},
        {"--title", "maybe"},
    };
    for (const auto& extra : bad) {
        std::vector<std::string> args = {"dsa", kSample, "-o", (dir / "x.png").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun run = run_orvanta_cli(args);
        EXPECT_EQ(run.exit_code, 2) << extra[0] << run.out;
        // The cases can share one output path because none of them may create it.
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

TEST(PictureOptions, AThirdPartyRecordingShowsStructureWithTheAutoRange)
{
    const fs::path file = testpaths::shared_edf_dir() / "eegmmidb_S001R04.edf";
    // The recording is optional: a machine without it skips the test instead of failing.
    if (!fs::exists(file)) GTEST_SKIP() << "no shared EDF files";
    TempDir dir;
    // Its 125 s in one window that holds them all.
    const std::vector<std::string> window = {"--slow-time", "2", "--start", "2.08"};
    std::vector<std::string> fixed = {"dsa", file.string(), "-o", (dir / "fixed.png").string()};
    // The window's --start of 2.08 minutes is 124.8 s, just inside the recording's 125 s.
    fixed.insert(fixed.end(), window.begin(), window.end());
    std::vector<std::string> automatic = {"dsa",        file.string(), "-o", (dir / "auto.png").string(),
                                          "--db-range", "auto"};
    automatic.insert(automatic.end(), window.begin(), window.end());
    ASSERT_EQ(run_orvanta_cli(fixed).exit_code, 0);
    const CliRun run = run_orvanta_cli(automatic);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    // The match stops before the number, so the test does not pin the range chosen for this
    // recording.
    EXPECT_TRUE(contains(run.out, "Auto dB Range: Min dB ")) << run.out;
    EXPECT_LT(end_colour_share(dir / "auto.png"), 0.1);
    // The comparison shows that the auto range itself improves the picture, which the limit above
    // cannot tell on its own.
    EXPECT_LT(end_colour_share(dir / "auto.png"), end_colour_share(dir / "fixed.png"));
}
