// orvanta-cli spectrogram end to end on the generated sample recording.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "support/BinarySTL.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
// Drives the 3D command through the real program and checks stills, STL meshes, animations and bad
// input by what lands on disk and what is printed. The spectrogram helper puts the sample and the
// output path in front of a test's own options, so the tests differ just in ending and options.
// Results are read back with independent readers: QImage for stills, BinarySTL for meshes and
// ffprobe for animations, which therefore has to be on the PATH.
const std::string kSample = testpaths::sample_file().string();

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

CliRun spectrogram(const fs::path& output, std::vector<std::string> options = {})
{
    std::vector<std::string> args = {"spectrogram", kSample, "-o", output.string()};
    args.insert(args.end(), options.begin(), options.end());
    return run_orvanta_cli(args);
}

// Frames of a video or GIF as ffprobe decodes them; -1 when it cannot.
int decoded_frames(const fs::path& video)
{
    // -count_frames makes ffprobe decode the stream and count, instead of relying on a number in
    // the file's header. The output format leaves the bare number, ready for atoi.
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames -of csv=p=0 " +
                                shell_quoted(video.string());
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    // The zeroed buffer and the read of one byte less than its size keep the text terminated for
    // atoi.
    char buf[64] = {};
    const size_t got = std::fread(buf, 1, sizeof buf - 1, pipe);
    ::pclose(pipe);
    // On an error ffprobe prints nothing to standard output, which gives -1 and so cannot pass for
    // a count.
    return got > 0 ? std::atoi(buf) : -1;
}

// The search starts at 0, so a mesh that lies wholly below 0 gives 0 and not its true top.
float highest(const BinarySTL& stl)
{
    float z = 0;
    for (const auto& t : stl.triangles)
        for (const auto& v : t) z = std::max(z, v[2]);
    return z;
}
}  // namespace

TEST(SpectrogramCommand, HelpNamesTheTabsFieldsTheSharedOptionsAndTheEndings)
{
    const CliRun help = run_orvanta_cli({"spectrogram", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* part : {"--start-azimuth",
                             "--start-elevation",
                             "--end-azimuth",
                             "--end-elevation",
                             "--floor-height",
                             "--smoothing",
                             "--no-angle-reset",
                             "--mesh",
                             "--solid",
                             "--output",
                             "--channel",
                             "--start",
                             "--resolution",
                             "--slow-time",
                             "--fast-time",
                             "--min-db",
                             "-89.9",
                             "stl",
                             "gif",
                             "Examples:"})
        EXPECT_TRUE(contains(help.out, part)) << part << "\n" << help.out;
    // The program's general help must list the command too.
    EXPECT_TRUE(contains(run_orvanta_cli({"--help"}).out, "spectrogram"));
}

TEST(SpectrogramCommand, AStillAtTheChosenResolution)
{
    TempDir dir;
    // The elevation is negative on purpose: "-20" must be read as the option's value and not as
    // another option.
    const CliRun run = spectrogram(dir / "terrain.png", {"--resolution", "720p", "--start-elevation", "-20"});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "Plotting Triangle Mesh")) << run.out;
    EXPECT_TRUE(contains(run.out, "Image Generated")) << run.out;
    EXPECT_EQ(QImage(QString::fromStdString((dir / "terrain.png").string())).size(), QSize(1280, 720));
}

TEST(SpectrogramCommand, TheSTLIsTheOpenSurfaceOrWithSolidAClosedOne)
{
    TempDir dir;
    // The ending is in capitals here and small below; both must select the STL output.
    const CliRun open = spectrogram(dir / "open.STL");
    EXPECT_EQ(open.exit_code, 0) << open.out;
    EXPECT_TRUE(contains(open.out, "STL Ouput Written")) << open.out;
    const BinarySTL surface = BinarySTL::read(dir / "open.STL");
    // The triangles mean nothing unless the file was read properly, so the test stops here if it
    // was not.
    ASSERT_TRUE(surface.valid);
    EXPECT_EQ(surface.triangles.size(), 95800u);

    // A floor 15 dB higher and a closed solid: the top lowered by 15, a base below 0.
    const CliRun solid = spectrogram(dir / "solid.stl", {"--solid", "--floor-height", "-5"});
    EXPECT_EQ(solid.exit_code, 0) << solid.out;
    const BinarySTL closed = BinarySTL::read(dir / "solid.stl");
    ASSERT_TRUE(closed.valid);
    // Closing the solid adds walls and a base to the surface, hence more triangles.
    EXPECT_GT(closed.triangles.size(), surface.triangles.size());
    // Heights are measured from the floor at one unit per decibel, so raising the floor by 15 dB
    // lowers the top by 15. The tolerance allows for the rounding of 32-bit floats.
    EXPECT_NEAR(highest(surface) - highest(closed), 15, 1e-3);
}

TEST(SpectrogramCommand, AnimationsFollowTheScriptAndFindFFmpegThemselves)
{
    TempDir dir;
    // Both formats take the same flight, so they must hold the same number of frames.
    for (const char* name : {"flight.gif", "flight.mp4"}) {
        const CliRun run = spectrogram(dir / name, {"--resolution", "360p", "--no-angle-reset"});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        EXPECT_TRUE(contains(run.out, "Complete")) << run.out;
        EXPECT_EQ(decoded_frames(dir / name), 121) << name;
    }
}

TEST(SpectrogramCommand, BadUsageExitsWithTwoAndAnUnhandledEndingWithOne)
{
    TempDir dir;
    const fs::path png = dir / "t.png";
    // `says` is a part of the expected message; where it is just the option's name, the wording is
    // left open. The cases cover text, an empty value, a number too large for a double (1e999), a
    // fraction where a whole number is needed, and values out of range such as 101 for a maximum
    // of 100.
    const struct {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--start-azimuth", "east"}, "--start-azimuth: expected a number, got \"east\""},
        {{"--start-elevation", ""}, "--start-elevation: expected a number"},
        {{"--end-azimuth", "x"}, "--end-azimuth"},
        {{"--end-elevation", "1e999"}, "--end-elevation"},
        {{"--floor-height", "deep"}, "--floor-height"},
        {{"--smoothing", "1.5"}, "--smoothing: expected a whole number, got \"1.5\""},
        {{"--smoothing", "101"}, "--smoothing: must be at most 100"},
        {{"--font-size", "0"}, "--font-size"},
        {{"--resolution", "999p"}, "--resolution"},
    };
    for (const auto& c : cases) {
        const CliRun run = spectrogram(png, c.options);
        EXPECT_EQ(run.exit_code, 2) << c.says << "\n" << run.out;
        EXPECT_TRUE(contains(run.out, c.says)) << run.out;
        // "File Loaded" must be missing, which shows that options are checked before the recording
        // is read.
        EXPECT_FALSE(contains(run.out, "File Loaded")) << c.says;
    }
    // One check after the loop covers the cases together, as they share the folder and none may
    // leave a file in it.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    const CliRun csv = spectrogram(dir / "t.csv");
    // The options are valid here and the ending is what fails, so the exit code is 1 and not the 2
    // of a usage error.
    EXPECT_EQ(csv.exit_code, 1) << csv.out;
    EXPECT_TRUE(contains(csv.out, "File ending '.csv' is not supported.")) << csv.out;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
