// save_animation end to end: writer choice, progress order, frame count and timing
// of the written files, their pictures, awkward names and every way saving can fail.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "media/GIFSink.h"
#include "media/Muxer.h"
#include "media/support/MediaTestSupport.h"
#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// Looked up once, on the first call. An empty string means there is none, which REQUIRE_FFMPEG
// turns into a skipped test.
const std::string& system_ffmpeg()
{
    static const std::string path = find_on_path("ffmpeg");
    return path;
}
const std::string& system_ffprobe()
{
    static const std::string path = find_on_path("ffprobe");
    return path;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test body itself. The do/while wrapper makes it a single statement, so it can follow
// an if without braces.
#define REQUIRE_FFMPEG()                                                                                     \
    do {                                                                                                     \
        if (system_ffmpeg().empty() || system_ffprobe().empty())                                             \
            GTEST_SKIP() << "ffmpeg and ffprobe are needed on PATH for this test";                           \
    } while (0)

// Binary mode keeps the bytes as they are, which the GIF signature and comment checks rely on. A
// file that cannot be opened gives an empty string.
std::string file_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Saves a figure of known colours through a real DSADisplay into a temporary folder. The
// broadcaster records the messages and the log records the frame steps, so after save a test can
// compare messages, steps and folder contents with what it expects.
class SaveAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display.broadcaster = &status;
        // May be empty where ffmpeg is not installed; the GIF tests run all the same.
        display.set_ffmpeg_location(system_ffmpeg());
        set_frame_size(4, 3, 16);  // 64 x 48
    }
    // The size in pixels is inches times dpi: 4 x 3 inches at 16 dpi give 64 x 48.
    void set_frame_size(double w_in, double h_in, int dpi)
    {
        display.graphicsSettings.renderSettings.figure_size = {w_in, h_in};
        display.graphicsSettings.renderSettings.dpi = dpi;
    }
    // Builds a new Animation for each call, with its steps written to the shared log. A null
    // progress makes save_animation draw its bar on the console instead.
    void save(const fs::path& out, int64_t frames, ProgressSink* progress = nullptr, bool sound = false)
    {
        display.outputFileName = out.string();
        Animation animation = make_animation(figure, frames, &log);
        display.save_animation(animation, progress, sound, 0.0, 640);
    }
    // Counts the log entries that begin with "step"; rfind with position 0 can match only at the
    // start. The "max" and "bar" entries of a RecordingProgress are left out.
    int steps() const
    {
        return static_cast<int>(std::count_if(log.events.begin(), log.events.end(),
                                              [](const std::string& e) { return e.rfind("step", 0) == 0; }));
    }

    TempDir dir;
    DSADisplay display;
    RecordingBroadcaster status;
    FrameColourFigure figure;
    EventLog log;
};

// ---- written files: frame count, duration, pictures ----

struct FramesCase {
    std::string ending;
    int frames;
};

class SavedFramesTest : public SaveAnimationTest, public ::testing::WithParamInterface<FramesCase> {};

TEST_P(SavedFramesTest, FileHoldsEveryFrameForFramesOverFpsSeconds)
{
    const auto [ending, frames] = GetParam();
    // Only the MP4 cases are skipped without ffmpeg.
    if (ending == "mp4") REQUIRE_FFMPEG();
    const fs::path out = dir / ("clip." + ending);
    save(out, frames);
    ASSERT_TRUE(status.said("Complete"));
    // The clip must be the only entry, so a temporary file left behind by a writer fails here.
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"clip." + ending});

    std::vector<QImage> pictures;  // frames 0, middle, last
    // One frame gives 0, 0, 0, two give 0, 1, 1, and 37 give 0, 18, 36, so the short clips check a
    // frame more than once.
    const std::vector<int> checked{0, frames / 2, frames - 1};
    if (ending == "gif") {
        const GIFFrames gif = read_gif(out);
        ASSERT_EQ(static_cast<int>(gif.frames.size()), frames);
        // The sum is checked because a single delay can only be a whole centisecond. For 37
        // frames, 37 * 100 / 30 = 123.33 rounds to 123 cs, which is 1230 ms.
        int total_ms = 0;
        for (int d : gif.delays_ms) total_ms += d;
        // 30 fps in centiseconds: 3, 4, 3, 3, 4, 3, ... never drifting from n / 30 s.
        EXPECT_EQ(total_ms, static_cast<int>(std::lround(frames * 100.0 / 30)) * 10);
        EXPECT_EQ(gif.loop_count, -1) << "the GIF should loop forever";
        for (int k : checked) pictures.push_back(gif.frames[static_cast<std::size_t>(k)]);
    } else {
        // The duration is checked twice, through ffprobe and through muxer::mp4_duration_s, so the
        // project's own reader has to agree with the outside tool.
        const Probe p = probe(system_ffprobe(), out);
        EXPECT_EQ(p.video_streams, 1);
        EXPECT_EQ(p.audio_streams, 0);
        EXPECT_EQ(p.video_frames, frames);
        EXPECT_EQ(p.width, 64);
        EXPECT_EQ(p.height, 48);
        EXPECT_NEAR(p.video_duration_s, frames / 30.0, 1e-3);
        EXPECT_NEAR(muxer::mp4_duration_s(out), frames / 30.0, 1e-3);
        for (int k : checked) pictures.push_back(decode_frame(system_ffmpeg(), out, k));
    }
    // Video encoding shifts colours more than the GIF palette does, so MP4 gets the wider
    // tolerance.
    const int tolerance = ending == "gif" ? 6 : 14;
    for (std::size_t j = 0; j < checked.size(); ++j) {
        const QImage& pic = pictures[j];
        ASSERT_EQ(pic.size(), QSize(64, 48));
        // The probes below are the centres of the four quadrants, well away from the borders
        // between colours. Only the top-left one changes from frame to frame and so tells which
        // frame this is; the other three stay blue or white and catch a shifted or flipped
        // picture.
        const QColor expected = FrameColourFigure::frame_colour(checked[j]);
        EXPECT_TRUE(near(pic.pixelColor(16, 12), expected, tolerance))
            << "frame " << checked[j] << " top-left " << describe(pic.pixelColor(16, 12)) << " expected "
            << describe(expected);
        EXPECT_TRUE(near(pic.pixelColor(48, 36), QColor(0, 0, 255), tolerance))
            << "bottom-right " << describe(pic.pixelColor(48, 36));
        EXPECT_TRUE(near(pic.pixelColor(48, 12), Qt::white, tolerance))
            << "top-right " << describe(pic.pixelColor(48, 12));
        EXPECT_TRUE(near(pic.pixelColor(16, 36), Qt::white, tolerance))
            << "bottom-left " << describe(pic.pixelColor(16, 36));
    }
}

// The generator makes names such as gif37, since GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Counts, SavedFramesTest,
                         ::testing::Values(FramesCase{"gif", 1}, FramesCase{"gif", 2}, FramesCase{"gif", 37},
                                           FramesCase{"mp4", 1}, FramesCase{"mp4", 2}, FramesCase{"mp4", 37}),
                         [](const auto& info) {
                             return info.param.ending + std::to_string(info.param.frames);
                         });

TEST_F(SaveAnimationTest, LargeFramesEachKeepTheirOwnPicture)
{
    // Frames larger than the pipe: the sink must keep each one intact until ffmpeg
    // has read it, while the next frames are drawn into fresh memory.
    REQUIRE_FFMPEG();
    set_frame_size(8, 6, 100);  // 800 x 600, 1.9 MB a frame
    save(dir / "big.mp4", 16);
    // All frames are decoded, not a sample, because a buffer reused too early could spoil any one
    // of them.
    const std::vector<QImage> frames = decode_all_frames(system_ffmpeg(), dir / "big.mp4");
    ASSERT_EQ(frames.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const QImage& f = frames[static_cast<std::size_t>(k)];
        // The top rows and, above all, the last rows, which the pipe holds longest.
        EXPECT_TRUE(near(f.pixelColor(200, 150), FrameColourFigure::frame_colour(k), 14))
            << "frame " << k << " top-left " << describe(f.pixelColor(200, 150));
        EXPECT_TRUE(near(f.pixelColor(200, 590), Qt::white, 14))
            << "frame " << k << " bottom-left " << describe(f.pixelColor(200, 590));
        EXPECT_TRUE(near(f.pixelColor(600, 590), QColor(0, 0, 255), 14))
            << "frame " << k << " bottom-right " << describe(f.pixelColor(600, 590));
    }
}

TEST_F(SaveAnimationTest, OddFrameSizeIsPaddedForMP4AndKeptForGIF)
{
    REQUIRE_FFMPEG();
    // 6.5 * 10 = 65 and 4.5 * 10 = 45, both odd, so the MP4 has to grow by one column and one row
    // to 66 x 46.
    set_frame_size(6.5, 4.5, 10);  // 65 x 45: yuv420p needs even sizes
    save(dir / "odd.mp4", 3);
    const Probe p = probe(system_ffprobe(), dir / "odd.mp4");
    EXPECT_EQ(p.width, 66);
    EXPECT_EQ(p.height, 46);
    EXPECT_EQ(p.video_frames, 3);
    // Frame 2 is the last of the three. Counted from 0, its pixel (65, 45) lies in the added
    // column and the added row at once.
    const QImage last = decode_frame(system_ffmpeg(), dir / "odd.mp4", 2);
    // The added column and row repeat the edge: still blue, no black seam.
    EXPECT_TRUE(near(last.pixelColor(65, 45), QColor(0, 0, 255), 20)) << describe(last.pixelColor(65, 45));
    EXPECT_TRUE(near(last.pixelColor(16, 11), FrameColourFigure::frame_colour(2), 14));

    save(dir / "odd.gif", 3);
    const GIFFrames gif = read_gif(dir / "odd.gif");
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].size(), QSize(65, 45));
}

// Each delay is the difference between two rounded end times. At 30 fps the frames end at 3.33,
// 6.67 and 10 cs, rounded 3, 7 and 10, which gives delays of 3, 4 and 3.
TEST(GIFFrameDelay, RoundingIsCarriedSoTheTotalNeverDrifts)
{
    int total = 0;
    for (int i = 0; i < 300; ++i) {
        const int d = GIFSink::frame_delay_cs(i, 30);
        EXPECT_TRUE(d == 3 || d == 4) << d;
        total += d;
        // Compared after every frame, so an error that later frames would even out is caught as
        // well.
        EXPECT_EQ(total, static_cast<int>(std::lround((i + 1) * 100.0 / 30)));
    }
    // Rates that divide 100 need no carrying: 100 / 25 = 4 cs and 100 / 1 = 100 cs.
    EXPECT_EQ(GIFSink::frame_delay_cs(0, 25), 4);
    EXPECT_EQ(GIFSink::frame_delay_cs(0, 1), 100);
}

// ---- progress and messages ----

TEST_F(SaveAnimationTest, ProgressSinkGetsMaxOnceThenEachFrameAfterItsStep)
{
    // The progress sink writes to the same log as the frame steps, so one list shows how the two
    // interleave.
    RecordingProgress progress(log);
    save(dir / "p.gif", 3, &progress);
    // The sink is given the index of the frame just stepped, not a count, so three frames end at
    // 2/3.
    EXPECT_EQ(log.events, (std::vector<std::string>{"max 3", "step 0", "bar 0/3", "step 1", "bar 1/3",
                                                    "step 2", "bar 2/3"}));
    ASSERT_EQ(status.messages.size(), 2u);
    EXPECT_EQ(status.messages[0],
              std::make_pair("Saving Initial Animation to " + (dir / "p.gif").string(), std::string("info")));
    EXPECT_EQ(status.messages[1], std::make_pair(std::string("Complete"), std::string("success")));
}

TEST_F(SaveAnimationTest, SingleFrameStepsOnceAndReportsOnce)
{
    RecordingProgress progress(log);
    save(dir / "one.gif", 1, &progress);
    // Even a clip of one frame announces its maximum first and ends at 0/1.
    EXPECT_EQ(log.events, (std::vector<std::string>{"max 1", "step 0", "bar 0/1"}));
}

TEST_F(SaveAnimationTest, WithoutSinkConsoleBarEndsAtTotal)
{
    ::testing::internal::CaptureStderr();
    // Without a sink the bar goes to stderr and, unlike the sink's last value, has to reach the
    // full count.
    save(dir / "c.gif", 4);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(steps(), 4);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n') << "the bar must be closed";
    // The bar redraws itself after a carriage return, so what follows the last one is its final
    // state.
    const std::string last = err.substr(err.rfind('\r') + 1);
    EXPECT_NE(last.find("Saving video"), std::string::npos) << last;
    EXPECT_NE(last.find("4/4"), std::string::npos) << last;
}

TEST_F(SaveAnimationTest, ConsoleBarIsClosedWhenSavingFails)
{
    // An empty location makes the MP4 writer fail before the first step, whether or not ffmpeg is
    // installed. The bar is then still at 0/4 and must nevertheless end with a newline.
    display.set_ffmpeg_location("");
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(save(dir / "c.mp4", 4), std::runtime_error);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n');
    EXPECT_NE(err.find("0/4"), std::string::npos) << err;
}

// ---- output endings ----

TEST_F(SaveAnimationTest, UpperCaseEndingsChooseTheirWriter)
{
    REQUIRE_FFMPEG();
    save(dir / "SHOUT.GIF", 2);
    // The contents are examined, because the file name says nothing about which writer produced
    // them.
    EXPECT_EQ(file_text(dir / "SHOUT.GIF").substr(0, 6), "GIF89a");
    save(dir / "Clip.MP4", 2);
    EXPECT_NE(probe(system_ffprobe(), dir / "Clip.MP4").format_name.find("mp4"), std::string::npos);
}

// The ending is the text the error message must name: in lower case, so MKV is reported as mkv,
// and empty when the name stops at the point.
struct BadEnding {
    std::string name;
    std::string ending;
};

class BadEndingTest : public SaveAnimationTest, public ::testing::WithParamInterface<BadEnding> {};

TEST_P(BadEndingTest, RaisesThroughBroadcasterAndWritesNothing)
{
    const auto& c = GetParam();
    const std::string message = "ERROR: " + c.ending + " is not a valid output file format for animations";
    // Caught by hand instead of with EXPECT_THROW, so that the text of the exception can be
    // compared too.
    try {
        save(dir / c.name, 3);
        FAIL() << "expected the except level to raise";
    } catch (const StatusException& e) {
        EXPECT_EQ(e.what(), message);
    }
    // The error is the only message: the ending is checked before "Saving Initial Animation" is
    // announced.
    ASSERT_EQ(status.messages.size(), 1u);
    EXPECT_EQ(status.messages[0], std::make_pair(message, std::string("except")));
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(folder_listing(dir.path()).empty());
}

TEST_P(BadEndingTest, WithoutBroadcasterPrintsAndReturns)
{
    const auto& c = GetParam();
    // With no broadcaster there is nobody to raise the error, so it is printed to stdout and save
    // returns normally. A caller in this setup learns of the failure only from the text.
    display.broadcaster = nullptr;
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(save(dir / c.name, 3));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR: " + c.ending + " is not a valid output file format for animations\n");
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(folder_listing(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Names, BadEndingTest,
                         ::testing::Values(BadEnding{"movie.avi", "avi"}, BadEnding{"movie.", ""},
                                           BadEnding{"movie.MKV", "mkv"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// With no point in the name, the whole name is taken as the ending and appears in the message.
TEST_F(SaveAnimationTest, NameWithoutPointIsItsOwnEnding)
{
    // The output name is relative, so the working directory has to be the temporary folder while
    // saving runs.
    WorkingDirectory cwd(dir.path());
    display.outputFileName = "movie";
    Animation animation = make_animation(figure, 2, &log);
    EXPECT_THROW(display.save_animation(animation, nullptr, false, 0, 640), StatusException);
    EXPECT_EQ(status.messages.at(0).first, "ERROR: movie is not a valid output file format for animations");
}

TEST_F(SaveAnimationTest, SoundIsIgnoredForGIF)
{
    WorkingDirectory cwd(dir.path());
    save("quiet.gif", 2, nullptr, /*sound=*/true);  // no recording loaded: any sound step would fail
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"quiet.gif"});
    EXPECT_EQ(status.texts(),
              (std::vector<std::string>{"Saving Initial Animation to quiet.gif", "Complete"}));
}

// ---- awkward names ----

class AwkwardNameTest : public SaveAnimationTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AwkwardNameTest, IsWrittenUnderExactlyThatName)
{
    const std::string name = GetParam();
    if (name.ends_with(".mp4")) REQUIRE_FFMPEG();
    WorkingDirectory cwd(dir.path());
    // The earlier file makes this a replacement as well: the new clip has to take its place under
    // the same name.
    write_text(dir / name, "earlier");
    save(name, 2);  // relative, as a user may type it: "-x.mp4" must not become an option
    // A single entry shows both that the name was not altered and that no second file was made
    // beside it.
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{name});
    if (name.ends_with(".mp4"))
        EXPECT_EQ(probe(system_ffprobe(), dir / name).video_frames, 2);
    else
        EXPECT_EQ(read_gif(dir / name).frames.size(), 2u);
}

// "-y" and "-i" are ffmpeg options and "pipe:" is one of its protocols, so a name handed over
// unprepared would be taken for something else. The tests are numbered, since these names contain
// characters that GoogleTest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Names, AwkwardNameTest,
                         ::testing::Values("-y.mp4", "-i.gif", "with space.mp4", "it's \"quoted\".mp4",
                                           "pipe:0.mp4", "nön-äscii ünïcode.mp4", "日本語.gif"),
                         [](const auto& info) { return "name" + std::to_string(info.index); });

// ---- failures ----

TEST_F(SaveAnimationTest, MissingFfmpegIsAClearErrorAndKeepsEarlierFile)
{
    // An empty location is how the display is told that no ffmpeg was found.
    display.set_ffmpeg_location("");
    write_text(dir / "keep.mp4", "earlier");
    try {
        save(dir / "keep.mp4", 3);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("FFMPEG was not found"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(status.said("Complete"));
    // The start message is already out when the writer fails, and nothing may follow it.
    EXPECT_EQ(status.messages.back().first, "Saving Initial Animation to " + (dir / "keep.mp4").string());
    EXPECT_EQ(file_text(dir / "keep.mp4"), "earlier");
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"keep.mp4"});
}

TEST_F(SaveAnimationTest, FfmpegThatCannotRunIsAClearError)
{
    // Here a location is given but nothing exists there, so the error has to name the path that
    // could not be started.
    display.set_ffmpeg_location((dir / "no-such-ffmpeg").string());
    try {
        save(dir / "x.mp4", 2);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-ffmpeg"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(folder_listing(dir.path()).empty());
}

// The script is shell text run in place of ffmpeg; said is the line it writes to stderr, which the
// exception must repeat.
struct FakeEncoder {
    std::string script;
    std::string said;
};

class FailingEncoderTest : public SaveAnimationTest, public ::testing::WithParamInterface<FakeEncoder> {};

TEST_P(FailingEncoderTest, ErrorCarriesItsMessageAndKeepsEarlierFile)
{
    const auto& c = GetParam();
    // The script gets a folder of its own, so the listing of dir at the end can expect the video
    // alone.
    TempDir bin;
    write_script(bin / "ffmpeg", c.script);
    display.set_ffmpeg_location((bin / "ffmpeg").string());
    // 400 * 300 * 4 = 480000 bytes a frame, 14.4 MB for the 30 frames. The first script reads
    // 2000000 bytes and so quits during the fifth frame, with most of the clip still to be
    // written.
    set_frame_size(4, 3, 100);  // 400 x 300: 480 kB a frame, more than a pipe holds
    write_text(dir / "keep.mp4", "earlier");
    try {
        save(dir / "keep.mp4", 30);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        // Both parts are needed: the encoder's own words for the cause, and the fixed text that
        // says which program failed.
        EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("FFMPEG failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(status.said("Complete"));
    EXPECT_EQ(file_text(dir / "keep.mp4"), "earlier");
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"keep.mp4"}) << "no half file left";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FailingEncoderTest,
    ::testing::Values(
        // dies mid-way: the next write meets a closed pipe (no SIGPIPE may kill the test)
        FakeEncoder{"head -c 2000000 >/dev/null\necho 'fake encoder exploded' >&2\nexit 1",
                    "fake encoder exploded"},
        // never reads a byte
        FakeEncoder{"echo 'fake encoder would not start' >&2\nexit 2", "fake encoder would not start"},
        // takes everything, then fails at the end
        FakeEncoder{"cat >/dev/null\necho 'fake encoder refused the end' >&2\nexit 3",
                    "fake encoder refused the end"}),
    [](const auto& info) { return "script" + std::to_string(info.index); });

// The folder kind is "missing" for a folder that does not exist, or "file" for a plain file
// standing where the folder should be.
struct Unwritable {
    std::string ending;
    std::string folder_kind;
};

class UnwritableFolderTest : public SaveAnimationTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableFolderTest, FailsBeforeAnyFrameWithTheReason)
{
    const auto& c = GetParam();
    if (c.ending == "mp4") REQUIRE_FFMPEG();
    fs::path folder = dir / "missing";
    // The system's own texts for the two errors; both writers have to pass them on together with
    // the full output path.
    std::string reason = "No such file or directory";
    if (c.folder_kind == "file") {
        write_text(dir / "plain", "x");
        folder = dir / "plain";
        reason = "Not a directory";
    }
    const fs::path out = folder / ("out." + c.ending);
    try {
        save(out, 3);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(out.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
    // The output is tried before the first frame is drawn, so a wrong path costs no rendering
    // time.
    EXPECT_EQ(steps(), 0);
    EXPECT_FALSE(status.said("Complete"));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolderTest,
                         ::testing::Values(Unwritable{"gif", "missing"}, Unwritable{"mp4", "missing"},
                                           Unwritable{"gif", "file"}, Unwritable{"mp4", "file"}),
                         [](const auto& info) { return info.param.ending + "_" + info.param.folder_kind; });

class FailingStepTest : public SaveAnimationTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FailingStepTest, AbortLeavesEarlierFileAndNoTemporaryFile)
{
    const std::string ending = GetParam();
    if (ending == "mp4") REQUIRE_FFMPEG();
    const fs::path out = dir / ("keep." + ending);
    write_text(out, "earlier");
    display.outputFileName = out.string();
    // Built here and not through save, because the frame step has to be replaced before saving
    // starts.
    Animation animation = make_animation(figure, 10);
    // Takes over setting the figure's frame and throws at the fifth step, after frames 0 to 3 have
    // been stepped normally. The writer is thus stopped with a clip half made.
    animation.frame_step = [this](int64_t i) {
        if (i == 4) throw std::runtime_error("frame step broke");
        figure.frame = i;
    };
    EXPECT_THROW(display.save_animation(animation, nullptr, false, 0, 640), std::runtime_error);
    EXPECT_FALSE(status.said("Complete"));
    // The earlier contents survive because the target may be replaced only once a clip is
    // complete.
    EXPECT_EQ(file_text(out), "earlier");
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"keep." + ending});
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingStepTest, ::testing::Values("gif", "mp4"));

TEST_F(SaveAnimationTest, GIFCarriesTheAuthorComment)
{
    save(dir / "a.gif", 2);
    const std::string bytes = file_text(dir / "a.gif");
    // A GIF comment block: two introducer bytes, the length of the text, the text and a zero byte.
    // "Artist: Orvanta" has 15 characters, so the length must change with the text. The zero is
    // added as a char, since a "\0" string literal would append nothing.
    const std::string comment = std::string("\x21\xFE", 2) + char(15) + "Artist: Orvanta" + '\0';
    EXPECT_NE(bytes.find(comment), std::string::npos);
    // The semicolon is the GIF trailer byte, so the file was written to its end.
    EXPECT_EQ(bytes.back(), ';');
}

}  // namespace
