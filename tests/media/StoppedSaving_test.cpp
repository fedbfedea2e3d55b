// A save that is stopped (a Cancel, a failing frame step) leaves what was there:
// the earlier output whole, no temporary file or folder, no ffmpeg still running,
// and nothing written afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/support/MediaTestSupport.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

std::string file_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when this process has no child left, running or unreaped.
bool no_child_left()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

enum class StopAt { Frame, Mux };
enum class How { Cancel, FrameStepThrows };

struct StopCase {
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* ending;
    bool sound;
    How how;
    StopAt at;
};

// Asks for a stop once `frames` frames are saved, or once the mux has begun.
class StoppingProgress : public ProgressSink {
public:
    StoppingProgress(StopAt at, int64_t frames, const RecordingBroadcaster& status)
        : at_(at), frames_(frames), status_(status)
    {
    }
    void set_bar_max(int64_t) override {}
    void update_bar(int64_t, int64_t) override { ++saved_; }
    bool cancel_requested() const override
    {
        return at_ == StopAt::Frame ? saved_ >= frames_ : status_.said("Attaching Audio to Video");
    }

private:
    StopAt at_;
    int64_t frames_;
    const RecordingBroadcaster& status_;
    int64_t saved_ = 0;
};

class StoppedSavingTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override
    {
        ffmpeg = find_on_path("ffmpeg");
        if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is needed on PATH";
        // The mux starts slowly, so a stop can come while it runs; whatever it would
        // write afterwards shows up in the folder.
        write_script(bin / "ffmpeg",
                     "case \"$*\" in *\"-c:a aac\"*) sleep 1;; esac\nexec '" + ffmpeg + "' \"$@\"");
        display.set_ffmpeg_location((bin / "ffmpeg").string());
        display.broadcaster = &status;
        display.graphicsSettings.renderSettings.figure_size = {4, 3};
        display.graphicsSettings.renderSettings.dpi = 100;  // 400 x 300: ffmpeg has work to do
        auto rec = std::make_unique<EEGArray>();
        rec->sampleRate = 256;
        std::vector<double> channel;
        for (int i = 0; i < 20 * 640; ++i) channel.push_back(0.02 * std::sin(0.3 * i));
        rec->set_channels({std::move(channel)});
        rec->totalNumSamples = 20 * 640;
        display.eegData = std::move(rec);
    }
    std::string ffmpeg;
    TempDir dir, bin;
    DSADisplay display;
    RecordingBroadcaster status;
    FrameColourFigure figure;
};

TEST_P(StoppedSavingTest, EarlierOutputStaysWholeAndNothingIsLeftOrWrittenLater)
{
    const StopCase& c = GetParam();
    WorkingDirectory cwd(dir.path());  // where the intermediate files once went
    const fs::path out = dir / (std::string("keep.") + c.ending);
    std::ofstream(out, std::ios::binary) << "earlier";
    display.outputFileName = out.string();
    Animation animation = make_animation(figure, 12);
    if (c.how == How::FrameStepThrows)
        animation.frame_step = [this](int64_t i) {
            if (i == 5) throw std::runtime_error("frame step broke");
            figure.frame = i;
        };
    StoppingProgress progress(c.at, c.how == How::Cancel ? 5 : 1000, status);
    ::testing::internal::CaptureStderr();
    try {
        display.save_animation(animation, &progress, c.sound, 0.0, 640);
        ADD_FAILURE() << "the save ran to its end";
    } catch (const OperationCancelled&) {
        EXPECT_EQ(c.how, How::Cancel);
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(c.how, How::FrameStepThrows) << e.what();
        EXPECT_STREQ(e.what(), "frame step broke");
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(status.said("Complete"));
    EXPECT_EQ(file_text(out), "earlier");
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{out.filename().string()});
    EXPECT_TRUE(no_child_left()) << "an ffmpeg is still running or unreaped";
    if (c.at == StopAt::Mux) {
        // The muxer, had it lived on, would write within this second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{out.filename().string()});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedSavingTest,
    ::testing::Values(StopCase{"gif_cancel", "gif", false, How::Cancel, StopAt::Frame},
                      StopCase{"mp4_cancel", "mp4", false, How::Cancel, StopAt::Frame},
                      StopCase{"sound_cancel_in_frames", "mp4", true, How::Cancel, StopAt::Frame},
                      StopCase{"sound_cancel_in_mux", "mp4", true, How::Cancel, StopAt::Mux},
                      StopCase{"gif_step_throws", "gif", false, How::FrameStepThrows, StopAt::Frame},
                      StopCase{"sound_step_throws", "mp4", true, How::FrameStepThrows, StopAt::Frame}),
    [](const auto& info) { return std::string(info.param.name); });

// While a save runs, nothing of it lies in the shared folders under a name that another
// user could swap: the output's folder holds only private folders (0700, ours) beside
// the earlier file, and the working directory holds nothing. The new file keeps the
// earlier one's permission bits.
class WhileSavingTest : public StoppedSavingTest {};

TEST_P(WhileSavingTest, EveryTemporaryIsInsideAPrivateFolder)
{
    const StopCase& c = GetParam();
    const fs::path out = dir / "out" / (std::string("keep.") + c.ending);
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "work");
    WorkingDirectory cwd(dir / "work");
    std::ofstream(out, std::ios::binary) << "earlier";
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    display.outputFileName = out.string();
    display.set_ffmpeg_location(ffmpeg);
    Animation animation = make_animation(figure, 6);
    int looked = 0;
    animation.frame_step = [&](int64_t i) {
        figure.frame = i;
        if (i != 3) return;
        ++looked;
        EXPECT_TRUE(folder_listing(dir / "work").empty());
        for (const std::string& name : folder_listing(dir / "out")) {
            if (name == out.filename().string()) continue;
            struct stat st {};
            ASSERT_EQ(::lstat((dir / "out" / name).c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << name << " is a file in the shared folder";
            EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
            EXPECT_EQ(st.st_uid, ::geteuid()) << name;
        }
    };
    ::testing::internal::CaptureStderr();
    display.save_animation(animation, nullptr, c.sound, 0.0, 640);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(looked, 1);
    EXPECT_TRUE(status.said("Complete"));
    EXPECT_EQ(folder_listing(dir / "out"), std::vector<std::string>{out.filename().string()});
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permission bits";
}

INSTANTIATE_TEST_SUITE_P(Writers, WhileSavingTest,
                         ::testing::Values(StopCase{"gif", "gif", false, How::Cancel, StopAt::Frame},
                                           StopCase{"mp4", "mp4", false, How::Cancel, StopAt::Frame},
                                           StopCase{"mp4_with_sound", "mp4", true, How::Cancel,
                                                    StopAt::Frame}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
