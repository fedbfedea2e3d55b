// An MP4 replaces an earlier file only when it is whole: an ffmpeg that exits 0 after
// a failed trailer (a full disk) or a cut file fails the save with the cause, and the
// earlier file stays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include <QImage>
#include <QPainter>

#include "media/support/MediaTestSupport.h"
#include "render/DSADisplay.h"
#include "support/SmallFilesystem.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// A file that cannot be opened reads as an empty text, so comparing with "earlier" fails for a
// lost file as well as a changed one.
std::string file_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a fake ffmpeg leaves at its output (the last argument) before exiting 0.
struct BrokenOutput {
    const char* name;
    const char* shell;  // run with $out set to the output file
    const char* cause;  // a word of the error
};

// The first and last replace the real output, the second halves its length, and the third appends
// to it. The save's error must contain the matching cause, so these words are tied to the wording
// of its messages.
const BrokenOutput kBroken[] = {
    {"ftyp_only", "printf '\\000\\000\\000\\030ftypisom\\000\\000\\002\\000isomiso2' > \"$out\"", "moov"},
    {"cut_in_half", "truncate -s $(($(stat -c %s \"$out\") / 2)) \"$out\"", "cut short"},
    {"trailer_never_written",
     "printf '\\000\\000\\000\\010free\\000\\000\\000\\000mdat0123456789' >> \"$out\"", "never closed"},
    {"no_moov",
     "printf '\\000\\000\\000\\030ftypisom\\000\\000\\002\\000isomiso2\\000\\000\\000\\014mdat0123' > "
     "\"$out\"",
     "moov"},
};

// The flag picks the step that is damaged: false for the encoder of a video without sound, true
// for the muxer.
class WholeMP4Test : public ::testing::TestWithParam<std::tuple<BrokenOutput, bool>> {
protected:
    void SetUp() override
    {
        ffmpeg = find_on_path("ffmpeg");
        if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is needed on PATH";
        display.broadcaster = &status;
        display.set_ffmpeg_location(ffmpeg);
        display.graphicsSettings.renderSettings.figure_size = {4, 3};
        display.graphicsSettings.renderSettings.dpi = 16;
        auto rec = std::make_unique<EEGArray>();
        rec->sampleRate = 256;
        std::vector<double> channel;
        // 5120 samples last 0.267 s at the track's 19200 Hz, longer than six frames (0.2 s), so
        // the sound does not cut the video.
        for (int i = 0; i < 8 * 640; ++i) channel.push_back(0.02 * std::sin(0.3 * i));
        rec->set_channels({std::move(channel)});
        rec->totalNumSamples = 8 * 640;
        display.eegData = std::move(rec);
    }
    void save(const fs::path& out, int frames, bool sound)
    {
        display.outputFileName = out.string();
        Animation animation = make_animation(figure, frames);
        ::testing::internal::CaptureStderr();
        // GoogleTest allows one capture of stderr at a time, so it has to be closed on a throw
        // too, or the next save would abort the test run.
        try {
            display.save_animation(animation, nullptr, sound, 0.0, 640);
        } catch (...) {
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        ::testing::internal::GetCapturedStderr();
    }
    std::string ffmpeg;
    TempDir dir, bin;
    DSADisplay display;
    RecordingBroadcaster status;
    FrameColourFigure figure;
};

TEST_P(WholeMP4Test, ABrokenFileFromAnFfmpegThatExitsZeroNeverReplacesTheEarlierOne)
{
    const auto& [broken, sound] = GetParam();
    // The encoder (or, with sound, the muxer) does its work, then its file is damaged.
    const std::string step = sound ? "*\"-c:a aac\"*" : "*rawvideo*";
    // The loop leaves the last argument, without its file: prefix, in $out. In the chosen step the
    // real ffmpeg runs first; "|| exit" passes on a true failure, and only after success is the
    // file damaged and 0 returned. Other calls go straight to the real ffmpeg.
    write_script(bin / "ffmpeg", "for a; do out=\"${a#file:}\"; done\n"
                                 "case \"$*\" in " +
                                     step + ") '" + ffmpeg + "' \"$@\" || exit; " + broken.shell +
                                     "; exit 0;; esac\n"
                                     "exec '" +
                                     ffmpeg + "' \"$@\"");
    display.set_ffmpeg_location((bin / "ffmpeg").string());
    WorkingDirectory cwd(dir.path());
    const fs::path out = dir / "keep.mp4";
    std::ofstream(out, std::ios::binary) << "earlier";
    try {
        save(out, 6, sound);
        ADD_FAILURE() << "a broken MP4 was committed";
    } catch (const std::runtime_error& e) {
        // The error has to name the output the user asked for, not a temporary path.
        EXPECT_NE(std::string(e.what()).find("Unable to write " + out.string()), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(broken.cause), std::string::npos) << e.what();
    }
    EXPECT_FALSE(status.said("Complete"));
    EXPECT_EQ(file_text(out), "earlier");
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"keep.mp4"});
}

// Four damages times two steps make eight tests, named like cut_in_half_muxer.
INSTANTIATE_TEST_SUITE_P(Damages, WholeMP4Test,
                         ::testing::Combine(::testing::ValuesIn(kBroken), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_muxer" : "_encoder");
                         });

// Noise that the encoder cannot squeeze: a video of a few hundred kB in a few frames.
class NoiseFigure : public Figure {
public:
    void paint(QPainter& painter, const QSize& pixels, double) override
    {
        QImage image(pixels, QImage::Format_RGB32);
        // The frame number is the seed, so a frame painted again gives the same noise. That keeps
        // the video's size repeatable, which the disk test below needs to aim its free space.
        std::mt19937 random(static_cast<unsigned>(frame));
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = random();
        }
        painter.drawImage(0, 0, image);
    }
    int64_t frame = 0;
};

// A real disk that fills up: from a little short of the video's size to a little
// over, every save either fails with the earlier file kept or writes a whole video.
TEST(WholeMP4OnAFullDisk, NearlyFullDiskNeverGivesABrokenVideo)
{
    const std::string ffmpeg = find_on_path("ffmpeg"), ffprobe = find_on_path("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) GTEST_SKIP() << "ffmpeg and ffprobe are needed on PATH";
    SmallFilesystem disk(16 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no small filesystem here: " << disk.why_not();

    DSADisplay display;
    RecordingBroadcaster status;
    NoiseFigure figure;
    display.broadcaster = &status;
    display.set_ffmpeg_location(ffmpeg);
    display.graphicsSettings.renderSettings.figure_size = {4, 3};
    display.graphicsSettings.renderSettings.dpi = 100;
    const auto save = [&](const fs::path& out) {
        display.outputFileName = out.string();
        // Built by hand because make_animation takes a FrameColourFigure.
        Animation animation;
        animation.figure = &figure;
        animation.total_frames = 8;
        animation.frame_step = [&figure](int64_t i) { figure.frame = i; };
        ::testing::internal::CaptureStderr();
        try {
            display.save_animation(animation, nullptr, false, 0.0, 640);
        } catch (...) {
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        ::testing::internal::GetCapturedStderr();
    };
    // A first save with plenty of room gives the size that the free space below is set against.
    save(disk / "measure.mp4");
    // Signed, since slack may be negative: size + slack must not wrap before the cast.
    const auto size = static_cast<std::ptrdiff_t>(fs::file_size(disk / "measure.mp4"));
    fs::remove(disk / "measure.mp4");

    int failed = 0, whole = 0;
    for (const std::ptrdiff_t slack : {-65536, -16384, -8192, -4096, 0, 4096, 8192, 16384}) {
        const fs::path out = disk / "keep.mp4";
        std::ofstream(out, std::ios::binary) << "earlier";
        // The filler of the round before goes first, so leave_free starts from a disk holding just
        // the earlier file. In the first round there is none, and remove just returns false.
        fs::remove(disk / "filler");
        disk.leave_free(static_cast<std::size_t>(size + slack));
        // A "Complete" from the measuring save or an earlier round would otherwise count for this
        // one.
        status.messages.clear();
        try {
            save(out);
            ASSERT_TRUE(status.said("Complete"));
            // If probe throws, the catch below takes it, and its check that "Complete" was not
            // said then fails the test: a broken video cannot pass as a failed save.
            const Probe p = probe(ffprobe, out);  // throws for a file no player opens
            EXPECT_EQ(p.video_frames, 8) << "slack " << slack;
            ++whole;
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(status.said("Complete")) << "slack " << slack;
            EXPECT_EQ(file_text(out), "earlier") << "slack " << slack << ": " << e.what();
            ++failed;
        }
        EXPECT_EQ(folder_listing(disk.path()), (std::vector<std::string>{"filler", "keep.mp4"}))
            << "slack " << slack;
    }
    // Both outcomes have to occur, or the chosen slacks missed the edge and the loop proved
    // little.
    EXPECT_GT(failed, 0) << "no size was short enough to fail";
    EXPECT_GT(whole, 0) << "no size was large enough to succeed (" << size << " bytes)";
}

}  // namespace
