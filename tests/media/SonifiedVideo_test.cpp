// The sonified MP4: sound made from the loaded channel, laid under the silent video,
// cut to the shorter of the two, temporary files handled as the user expects.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "files/SonifiedSamples.h"
#include "media/support/MediaTestSupport.h"
#include "render/DSADisplay.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

constexpr double kRate = 256;    // Hz
constexpr int64_t kEpoch = 640;  // samples: 2.5 s at 256 Hz
constexpr double kAudioRate = 19200;

class SonifiedVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ffmpeg = find_on_path("ffmpeg");
        ffprobe = find_on_path("ffprobe");
        if (ffmpeg.empty() || ffprobe.empty()) GTEST_SKIP() << "ffmpeg and ffprobe are needed on PATH";
        display.broadcaster = &status;
        display.set_ffmpeg_location(ffmpeg);
        // 4 x 3 at 16 dpi gives a picture of 64 x 48 pixels; the pixel check further down counts
        // on that size.
        display.graphicsSettings.renderSettings.figure_size = {4, 3};
        display.graphicsSettings.renderSettings.dpi = 16;
    }
    // A one-channel recording of `samples` samples with value(i) each.
    template <class F> void load(int64_t samples, F value)
    {
        auto rec = std::make_unique<EEGArray>();
        rec->sampleRate = kRate;
        std::vector<double> channel;
        for (int64_t i = 0; i < samples; ++i) channel.push_back(value(i));
        rec->set_channels({std::move(channel)});
        rec->totalNumSamples = samples;
        display.eegData = std::move(rec);
    }
    // Saves with sound and no progress sink. The start is in minutes, the epoch length in samples.
    void save(const std::string& out, int64_t frames, double start_min = 0)
    {
        display.outputFileName = out;
        Animation animation = make_animation(figure, frames);
        display.save_animation(animation, nullptr, true, start_min, kEpoch);
    }

    std::string ffmpeg, ffprobe;
    TempDir dir;
    DSADisplay display;
    RecordingBroadcaster status;
    FrameColourFigure figure;
};

double sine(int64_t i) { return 0.02 * std::sin(2 * M_PI * 10 * double(i) / kRate); }

TEST_F(SonifiedVideoTest, VideoShorterThanTrackGivesVideoLengthAndCleansUp)
{
    // The relative name below lands in the temporary folder. cwd is destroyed before the fixture's
    // dir, so the process has left the folder by then.
    WorkingDirectory cwd(dir.path());
    // 8960 samples played at 19200 Hz last 0.467 s, while 12 frames at 30 per second last 0.4 s,
    // so the video sets the length.
    load(14 * kEpoch, sine);  // track of 14 epochs, 12 frames of video
    std::ofstream("final.mp4") << "earlier";
    ::testing::internal::CaptureStderr();
    save("final.mp4", 12);
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status.texts(),
              (std::vector<std::string>{"Saving Initial Animation to final.mp4", "Generating Sonicated Audio",
                                        "Attaching Audio to Video", "Complete"}));
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"final.mp4"})
        << "both temporary files removed";
    const Probe p = probe(ffprobe, dir / "final.mp4");
    EXPECT_EQ(p.video_streams, 1);
    EXPECT_EQ(p.audio_streams, 1);
    EXPECT_EQ(p.video_frames, 12);
    EXPECT_NEAR(p.video_duration_s, 12 / 30.0, 1e-3);
    // The sound need not end on a frame edge, but 0.03 s is still less than one frame (0.033 s),
    // so a whole frame too much would show.
    EXPECT_NEAR(p.audio_duration_s, 12 / 30.0, 0.03);
    EXPECT_NEAR(p.format_duration_s, 12 / 30.0, 0.03);
    // The picture survives the stream copy.
    const QImage last = decode_frame(ffmpeg, dir / "final.mp4", 11);
    // (16, 12) is the middle of the top left quarter of the 64 x 48 picture, which carries the
    // frame's colour; frame 11 has hue 11 * 47 % 360 = 157. The tolerance allows for lossy coding.
    EXPECT_TRUE(near(last.pixelColor(16, 12), FrameColourFigure::frame_colour(11), 14));
}

TEST_F(SonifiedVideoTest, TrackShorterThanVideoCutsTheVideoAtAFrame)
{
    WorkingDirectory cwd(dir.path());
    load(5 * kEpoch, sine);  // 3200 samples at 19200 Hz: 1/6 s, five frames' worth
    ::testing::internal::CaptureStderr();
    save("short.mp4", 12);
    ::testing::internal::GetCapturedStderr();
    const Probe p = probe(ffprobe, dir / "short.mp4");
    EXPECT_EQ(p.video_streams, 1);
    EXPECT_EQ(p.audio_streams, 1);
    EXPECT_EQ(p.video_frames, 5);
    EXPECT_NEAR(p.video_duration_s, 5 / 30.0, 1e-3);
    EXPECT_NEAR(p.audio_duration_s, 5 / 30.0, 0.03);
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"short.mp4"});
}

// A failing mux: the muxer keeps a copy of the track it was given, so the track
// itself can be read, and the run leaves nothing behind.
class MuxFailureTest : public SonifiedVideoTest {
protected:
    void SetUp() override
    {
        SonifiedVideoTest::SetUp();
        // A skip in the base SetUp returns from that call alone. Without this check the script
        // would be written around an empty tool path.
        if (IsSkipped()) return;
        // The script tells the mux by its "-c:a aac" argument: it copies the .wav input to
        // seen.wav, with any file: prefix stripped, writes an error and exits 1. Other calls go on
        // to the real ffmpeg, so the silent video is still encoded.
        write_script(bin / "ffmpeg", "case \"$*\" in *\"-c:a aac\"*)\n"
                                     "  for a; do case \"$a\" in *.wav) cp \"${a#file:}\" '" +
                                         (bin / "seen.wav").string() +
                                         "';; esac; done\n"
                                         "  echo 'fake muxer refused' >&2; exit 1;;\n"
                                         "esac\n"
                                         "exec '" +
                                         ffmpeg + "' \"$@\"");
        display.set_ffmpeg_location((bin / "ffmpeg").string());
    }
    // Gives an empty track and leaves rate alone when the copy cannot be opened, so callers start
    // rate at 0 and check the size before indexing.
    std::vector<int16_t> read_track(int& rate)
    {
        SF_INFO info{};
        SNDFILE* f = sf_open((bin / "seen.wav").c_str(), SFM_READ, &info);
        if (!f) return {};
        std::vector<int16_t> samples(static_cast<std::size_t>(info.frames));
        sf_read_short(f, samples.data(), info.frames);
        sf_close(f);
        rate = info.samplerate;
        return samples;
    }
    // Apart from dir, so that the script and the copied track do not show in the listings of the
    // output folder.
    TempDir bin;
};

TEST_F(MuxFailureTest, NothingIsLeftBehindAndNoCompleteIsReported)
{
    WorkingDirectory cwd(dir.path());
    load(14 * kEpoch, sine);
    std::ofstream("final.mp4") << "earlier";
    try {
        save("final.mp4", 3);
        FAIL() << "expected the mux to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("fake muxer refused"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(status.said("Complete"));
    EXPECT_EQ(status.messages.back().first, "Attaching Audio to Video");
    // The intermediate files went with the run's private folder; the earlier file stays.
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"final.mp4"});
    std::ifstream earlier(dir / "final.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
}

TEST_F(MuxFailureTest, TrackStartsAtTheEpochHoldingTheStartTime)
{
    WorkingDirectory cwd(dir.path());
    const int64_t n = 70 * 256;  // 70 s, samples valued by their index
    load(n, [](int64_t i) { return double(i); });
    // 61 s is sample 15616, and 15616 / 640 = 24.4, so the track starts with epoch 24 at sample 24
    // * 640 = 15360. The throw is expected, since the fake muxer refuses the track.
    EXPECT_THROW(save("final.mp4", 2, 61.0 / 60.0), std::runtime_error);  // 61 s lies in the epoch from 60 s
    int rate = 0;
    const std::vector<int16_t> track = read_track(rate);
    EXPECT_EQ(rate, 19200);
    // 17920 - 15360 = 2560 samples: the track runs to the end of the recording, not just over the
    // two frames.
    ASSERT_EQ(static_cast<int64_t>(track.size()), n - 60 * 256);
    // Samples are divided by the largest one, 17919, and scaled by 32768: 15360 / 17919 * 32768 =
    // 28088.4, cut to 28088. The peak itself would give 32768, one more than 16 bits hold, and is
    // clipped to 32767.
    EXPECT_EQ(track.front(), static_cast<int16_t>(std::trunc(15360.0 / double(n - 1) * 32768)));
    EXPECT_EQ(track.back(), 32767);
}

TEST_F(MuxFailureTest, TrackUsesTheSelectedChannel)
{
    WorkingDirectory cwd(dir.path());
    load(4 * kEpoch, [](int64_t) { return 1.0; });
    std::vector<double> second(4 * kEpoch, 0.0);
    second[5] = 2.0;
    second[6] = -1.0;
    // The first channel stays all ones; if it were used, the track would be 32767 throughout.
    display.eegData->set_channels({channels_of(*display.eegData)[0], second});
    display.processingSettings.channel_number = 1;
    EXPECT_THROW(save("final.mp4", 2), std::runtime_error);
    int rate = 0;
    const std::vector<int16_t> track = read_track(rate);
    ASSERT_EQ(track.size(), 4u * kEpoch);
    EXPECT_EQ(track[4], 0);
    EXPECT_EQ(track[5], 32767);
    EXPECT_EQ(track[6], -16384);
}

TEST_F(MuxFailureTest, NoPositiveSampleGivesSilenceAndAWarning)
{
    WorkingDirectory cwd(dir.path());
    // Values run from -1 to -7, so the largest is negative and dividing by it would turn the
    // signal upside down.
    load(4 * kEpoch, [](int64_t i) { return -1.0 - double(i % 7); });
    EXPECT_THROW(save("final.mp4", 2), std::runtime_error);
    EXPECT_TRUE(std::any_of(status.messages.begin(), status.messages.end(),
                            [](const auto& m) { return m.second == "warn"; }));
    int rate = 0;
    const std::vector<int16_t> track = read_track(rate);
    // all_of is true for an empty track, so the size has to be settled first.
    ASSERT_EQ(track.size(), 4u * kEpoch);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SonifiedVideoTest, NoPositiveSampleStillWritesTheVideoWithSound)
{
    WorkingDirectory cwd(dir.path());
    // The largest sample is 0, which cannot serve as a divisor. The real muxer runs here and has
    // to accept the silent track.
    load(4 * kEpoch, [](int64_t) { return 0.0; });
    ::testing::internal::CaptureStderr();
    save("flat.mp4", 3);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status.said("Complete"));
    EXPECT_EQ(probe(ffprobe, dir / "flat.mp4").audio_streams, 1);
}

TEST_F(SonifiedVideoTest, TheWorkingDirectoryIsNotUsed)
{
    // A working directory that no longer exists: nothing can be made in it, and
    // nothing needs to be.
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    // The guard notes the old directory before it enters this one, so it can go back although the
    // folder is removed next.
    WorkingDirectory cwd(gone);
    fs::remove(gone);
    load(4 * kEpoch, sine);
    ::testing::internal::CaptureStderr();
    save((dir / "final.mp4").string(), 2);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status.said("Complete"));
    EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"final.mp4"});
    EXPECT_EQ(probe(ffprobe, dir / "final.mp4").audio_streams, 1);
}

TEST_F(SonifiedVideoTest, AnOutputFolderThatCannotBeWrittenFailsBeforeAnyFrame)
{
    load(4 * kEpoch, sine);
    try {
        save((dir / "missing" / "final.mp4").string(), 2);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to write " + (dir / "missing" / "final.mp4").string()),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(status.said("Complete"));
    // The run stopped before the sound was begun, and the absent folder was not made on the way.
    EXPECT_FALSE(status.said("Generating Sonicated Audio"));
    EXPECT_TRUE(folder_listing(dir.path()).empty());
}

}  // namespace
