// The renderer's own state: construction, loading, status forwarding, the output ending.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const char* const kLoadError = "Error Opening file(s). No such files or invalid data format.";

// A four-channel 256 Hz case file whose samples all read `value` uV.
fs::path write_case(const TempDir& dir, const char* name, double value, int seconds, int start_s = 0)
{
    // Each record holds one second, so `seconds` records at 256 Hz give seconds * 256 samples per
    // channel. start_s shifts the file's start time, which lets two files follow each other.
    EDFFileSpec edf;
    edf.start_s = start_s;
    edf.records = seconds;
    for (const char* label : {"L1", "L2", "R1", "R2"})
        edf.channels.push_back({label, 256, constant_signal(value)});
    const fs::path path = dir / name;
    write_edf(path, edf);
    return path;
}

// Captures what goes to standard output while alive.
class CaptureStdout {
public:
    // text_ must be declared before old_: members are initialised in declaration order, and the
    // initialiser of old_ already uses the buffer of text_.
    CaptureStdout() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    // Runs before text_ is destroyed, so std::cout is never left with a dead buffer, even when an
    // ASSERT leaves the test early.
    ~CaptureStdout() { std::cout.rdbuf(old_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace

TEST(DSADisplay, OutputEndingRule)
{
    struct Case {
        const char* name;
        const char* ending;
    };
    // The ending is whatever follows the last dot of the whole path, in lower case. Without a dot
    // it is the entire name, and a dot in a directory counts too: "/data/run.1/case" gives
    // "1/case". A trailing dot gives an empty ending.
    const Case cases[] = {
        {"/data/Case.MP4", "mp4"},      {"/data/case", "/data/case"}, {"/data/case.", ""},          {"", ""},
        {"/data/run.1/case", "1/case"}, {"out.tar.GZ", "gz"},         {"/Data/CASE", "/data/case"},
    };
    DSADisplay renderer;
    // One renderer serves all cases, so the ending has to follow the current outputFileName on
    // each call.
    for (const auto& c : cases) {
        renderer.outputFileName = c.name;
        EXPECT_EQ(renderer.get_ouput_file_ending(), c.ending) << c.name;
    }
}

// Other tests build on these defaults, such as the 1200 s window behind the 480 time points of a
// terrain.
TEST(DSADisplay, StartsEmptyWithTheRecordDefaults)
{
    DSADisplay renderer;
    EXPECT_EQ(renderer.eegData, nullptr);
    EXPECT_EQ(renderer.broadcaster, nullptr);
    EXPECT_TRUE(renderer.outputFileName.empty());
    EXPECT_FALSE(renderer.do_save_animation);
    EXPECT_FALSE(renderer.do_add_audio_to_animation);
    EXPECT_TRUE(renderer.do_spectrogram_plot);
    EXPECT_FALSE(renderer.do_spectral_edge_frequency);
    EXPECT_FALSE(renderer.do_plot_spectral_edge_on_spectrogram);
    EXPECT_EQ(renderer.sefPercent, 80);
    EXPECT_EQ(renderer.graphicsSettings.renderSettings.dpi, 100);
    EXPECT_EQ(renderer.graphicsSettings.renderSettings.figure_size.width, 10);
    EXPECT_EQ(renderer.processingSettings.T_slow, 1200);
}

TEST(DSADisplay, ConstructionWithInputLoadsSilentlyAndPassesErrorsOn)
{
    TempDir dir;
    const fs::path a = write_case(dir, "a.edf", 50, 4);
    {
        // The capture starts before the renderer is constructed, so output from the constructor
        // itself would be caught.
        CaptureStdout out;
        // The string is a list separated by semicolons; the trailing one adds no empty file name.
        DSADisplay renderer(a.string() + ";");
        ASSERT_NE(renderer.eegData, nullptr);
        EXPECT_EQ(renderer.eegData->channel_count(), 4u);
        EXPECT_EQ(out.text(), "") << "no status message on construction";
    }
    // The constructor lets the load error out, unlike load_eeg_data, which turns the same failure
    // into a status message.
    EXPECT_THROW(DSADisplay((dir / "missing.edf").string()), std::runtime_error);
}

TEST(DSADisplay, LoadReplacesTheRecordingAndAFailedLoadLeavesNone)
{
    TempDir dir;
    const fs::path a = write_case(dir, "a.edf", 50, 4);
    // b.edf starts at second 4, just where a.edf ends, so together they make 12 s without a gap.
    // The levels of 50 and 20 uV tell which file a sample came from.
    const fs::path b = write_case(dir, "b.edf", 20, 8, 4);
    RecordingBroadcaster status;
    DSADisplay renderer;
    renderer.broadcaster = &status;

    // Passed in the wrong order on purpose, so the first sample shows whether the files were
    // sorted.
    renderer.load_eeg_data(std::vector<std::string>{b.string(), a.string()});
    ASSERT_NE(renderer.eegData, nullptr);
    EXPECT_EQ(renderer.eegData->totalNumSamples, 12 * 256);
    // 50 uV is 0.05 mV. The tolerance of 0.1 uV leaves room for the integer samples of an EDF
    // file.
    EXPECT_NEAR(renderer.eegData->channel_samples(0, 0, 1).front(), 0.05, 1e-4)
        << "a.edf sorts first, scaled to mV";

    // The length falls from 12 s to 4 s, so a second load replaces the recording and does not
    // append to it.
    renderer.load_eeg_data(a.string());
    ASSERT_NE(renderer.eegData, nullptr);
    EXPECT_EQ(renderer.eegData->totalNumSamples, 4 * 256);

    renderer.load_eeg_data((dir / "missing.edf").string());
    EXPECT_EQ(renderer.eegData, nullptr) << "a failed load releases the earlier recording";

    // An empty list is treated as a failed load, with the same error as a missing file.
    renderer.load_eeg_data(std::vector<std::string>{});
    EXPECT_EQ(renderer.eegData, nullptr);

    // One status for each of the four loads, in call order.
    const RecordingBroadcaster::Messages expected = {
        {"File Loaded", "info"}, {"File Loaded", "info"}, {kLoadError, "error"}, {kLoadError, "error"}};
    EXPECT_EQ(status.messages, expected);
}

TEST(DSADisplay, WithoutABroadcasterEveryLevelIsAPlainLineAndNothingRaises)
{
    DSADisplay renderer;
    CaptureStdout out;
    renderer.external_broadcast("File Loaded");
    renderer.external_broadcast("warned", "warn");
    // Raising on "except" is left to the broadcaster; with none attached the level has no effect
    // and the text is just printed.
    EXPECT_NO_THROW(renderer.external_broadcast("stop here", "except"));
    EXPECT_EQ(out.text(), "File Loaded\nwarned\nstop here\n");
}

TEST(DSADisplay, ForwardsLevelsToTheBroadcasterAndExceptRaisesThroughIt)
{
    // Records before it throws, so the message is still there to compare after the exception.
    // Declared ahead of the renderer, it also outlives the pointer to it.
    struct Raising : RecordingBroadcaster {
        void broadcast(const std::string& msg, const std::string& level) override
        {
            RecordingBroadcaster::broadcast(msg, level);
            if (level == "except") throw StatusException(msg);
        }
    } status;
    DSADisplay renderer;
    renderer.broadcaster = &status;
    // No level is given, so the default "info" is what the list below expects.
    renderer.external_broadcast("hello");
    EXPECT_THROW(renderer.external_broadcast("bad", "except"), StatusException);
    const RecordingBroadcaster::Messages expected = {{"hello", "info"}, {"bad", "except"}};
    EXPECT_EQ(status.messages, expected);
}

// The load's report, told in the order a user reads it: each refused file and its
// reason, then the status, then what the joins changed.
TEST(DSADisplay, LoadTellsWhyFilesWereRefusedAndWhatTheJoinsChanged)
{
    // Puts statuses and console lines into one list, because the order between the two kinds is
    // what this test checks.
    struct ConsoleLog : StatusBroadcaster {
        std::vector<std::string> lines;  // "level: message", or "console: line"
        void broadcast(const std::string& msg, const std::string& level) override
        {
            lines.push_back(level + ": " + msg);
        }
        void print_line(const std::string& line) override { lines.push_back("console: " + line); }
    } log;
    TempDir dir;
    const std::string a = write_case(dir, "a.edf", 50, 4).string();
    // Same labels as a.edf and starting where it ends, but at half the sample rate, so the join
    // goes through with a warning.
    EDFFileSpec slow;
    slow.records = 4;
    slow.start_s = 4;
    for (const char* label : {"L1", "L2", "R1", "R2"})
        slow.channels.push_back({label, 128, constant_signal(5)});
    write_edf(dir / "b.edf", slow);
    const std::string b = (dir / "b.edf").string(), junk = (dir / "junk.edf").string();
    // 600 bytes is longer than the fixed 256-byte EDF header, so the file is refused for its
    // content and not for being too short.
    write_bytes(junk, std::string(600, '#'));

    DSADisplay renderer;
    renderer.broadcaster = &log;
    CaptureStdout out;
    // One call covers a refused file, two rates, a duplicate and a trailing separator. The rate
    // warning names 128 Hz because b.edf is the last file read.
    renderer.load_eeg_data(junk + ";" + a + ";" + b + ";" + a + ";");
    ASSERT_NE(renderer.eegData, nullptr);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "console: Unable to load file: " + junk,
                  "console: Reason: not an EDF file (it does not begin with the version field of EDF or BDF)",
                  "info: File Loaded",
                  "warn: " + a + " is named more than once; it is read once.",
                  "warn: Sample rates differ between the files: 256 Hz in " + a + "; 128 Hz in " + b +
                      ". The recording takes 128 Hz, the rate of the last file read, for all of its samples.",
              }));

    // A failed load names its refused files before the error, and warns of nothing.
    log.lines.clear();
    // The junk file is listed twice but refused once, and the duplicate draws no warning because
    // the load fails.
    renderer.load_eeg_data(std::vector<std::string>{junk, junk});
    EXPECT_EQ(renderer.eegData, nullptr);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "console: Unable to load file: " + junk,
                  "console: Reason: not an EDF file (it does not begin with the version field of EDF or BDF)",
                  std::string("error: ") + kLoadError,
              }));
    // The capture has been on since before the first load, so this covers both of them.
    EXPECT_EQ(out.text(), "") << "everything goes through the broadcaster";
}
