/*
 * Exercises the two CSV writers of DSADisplay on real files in a temporary folder: one writes the
 * DSA table, the other the samples of one slow window. A test builds a CSVRun around a synthetic
 * recording, adjusts the processing settings, calls a writer, then checks both the recorded status
 * messages and the file on disk. Starts are passed in minutes, while T_slow and T_fast are in
 * seconds. The writers differ on bad input: without a recording or channel the DSA writer reports
 * an error message, whereas the time writer throws. Expected tables are rebuilt from the recording
 * held by the renderer, so they must be computed while that recording is still loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/NumberText.h"
#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
// These texts are compared letter for letter with what the renderer sends, so their spelling has
// to follow the renderer's, "Ouput" included.
const std::string kFrameMsg = "Unable to generate DSA Frame. Consider Checking the Start Time.";
const std::string kEndingMsg = "Specified output file is not '.csv'. Error.";
const std::string kStartMsg = "Requested start time is outside the length of the input files.";
const std::string kEndMsg = "Requested ending time is outside the length of the input files.";
const std::string kDoneMsg = "CSV Ouput Written";
const std::string kOld = "earlier file";

// Keeps empty pieces: "a,,b" gives three parts, empty text gives one empty part, and a trailing
// separator adds an empty last part. The line and field counts below therefore also reveal a stray
// newline or comma at the end.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// A recording of `channels` channels, `seconds` long, built directly: channel k holds
// a 10 Hz tone of (k + 1) x 20 uV over a slow ramp, so that every bin and column differs.
std::unique_ptr<EEGArray> make_recording(double rate, double seconds, int channels = 4)
{
    // The ramp restarts every 977 samples, out of step with the epochs. At 256 Hz an epoch of 2.5
    // s has 640 samples and exactly 25 cycles of the tone, so without the ramp its columns would
    // repeat and a swapped column could go unnoticed.
    return synthetic_recording(rate, static_cast<size_t>(rate * seconds), channels, [rate](int k, size_t i) {
        const double t = static_cast<double>(i) / rate;
        return 0.02 * (k + 1) * std::sin(2 * M_PI * 10 * t) + 1e-6 * static_cast<double>(i % 977);
    });
}

// The renderer holds a plain pointer to the messages member, so a CSVRun has to stay where it was
// built. Members are destroyed in reverse order: the renderer goes first, then the broadcaster it
// points to, and the folder last.
struct CSVRun {
    TempDir dir;
    RecordingBroadcaster messages;
    DSADisplay renderer;

    explicit CSVRun(std::unique_ptr<EEGArray> rec, const std::string& output = "table.csv")
    {
        renderer.eegData = std::move(rec);
        renderer.broadcaster = &messages;
        renderer.outputFileName = (dir / output).string();
    }
    // Puts an earlier file under the output name, to see that a refusal keeps it.
    void put_old_file() const { std::ofstream(renderer.outputFileName, std::ios::binary) << kOld; }
    std::string output() const { return read_file(renderer.outputFileName); }
    // Counts direct entries only, folders included. One entry after a refusal means just the
    // earlier file is there, with no temporary file left beside it.
    size_t files_in_dir() const
    {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
    }
    // A list holding one message, so that a single comparison checks the count, the text and the
    // level together.
    std::vector<std::pair<std::string, std::string>> only(const std::string& msg,
                                                          const std::string& level) const
    {
        return {{msg, level}};
    }
};

// The DSA CSV exactly as the table layout describes it, row labels (R - 1 - r) / T_fast.
std::string expected_dsa_csv(const DSAMatrix& m, double T_fast)
{
    std::string text = "Frequency (Hz) \\ Time (min)";
    // The order of the arithmetic matters because the full digits are compared: T_fast * c is
    // formed first and then divided by 60, which for c = 479 and 2.5 s gives 19.958333333333332.
    for (int c = 0; c < m.cols; ++c) (text += ',') += number_text(T_fast * c / 60);
    // Row 0 is the highest frequency and the last row is 0 Hz. The newline goes before each row,
    // so the text ends without one.
    for (int r = 0; r < m.rows; ++r) {
        (text += '\n') += number_text((m.rows - 1 - r) / T_fast);
        for (int c = 0; c < m.cols; ++c) (text += ',') += number_text(m.at(r, c));
    }
    return text;
}
}  // namespace

TEST(DSACSV, RefusalsComeInOrderAndKeepTheEarlierFile)
{
    struct Case {
        const char* what;
        bool with_recording;
        int channel;
        double start_min;
        const char* output;
        std::string message;
    };
    // Cases with two faults fix the order of the checks: a negative start with a png name must
    // give the frame message, and the ending is complained about only once the frame could be
    // made. Channels count from 0, so channel 2 is the first that a two-channel recording lacks.
    const Case cases[] = {
        {"no recording", false, 0, 20, "table.csv", kFrameMsg},
        {"negative start, csv", true, 0, -1, "table.csv", kFrameMsg},
        {"negative start wins over a png ending", true, 0, -1, "table.png", kFrameMsg},
        {"not-a-number start", true, 0, std::nan(""), "table.csv", kFrameMsg},
        {"channel the recording lacks", true, 2, 20, "table.csv", kFrameMsg},
        {"good start, png ending", true, 0, 20, "table.png", kEndingMsg},
        {"good start, no ending", true, 0, 20, "table", kEndingMsg},
    };
    for (const auto& c : cases) {
        CSVRun run(c.with_recording ? make_recording(256, 1500, 2) : nullptr, c.output);
        run.renderer.processingSettings.channel_number = c.channel;
        run.put_old_file();
        run.renderer.create_dsa_csv_file(c.start_min);
        // The frame message is followed by its cause on the status line.
        ASSERT_EQ(run.messages.messages.size(), 1u) << c.what;
        // Searching with rfind from position 0 can match only at the very beginning, so this is a
        // prefix test that leaves room for the cause after the message.
        EXPECT_EQ(run.messages.messages[0].first.rfind(c.message, 0), 0u) << run.messages.messages[0].first;
        EXPECT_EQ(run.messages.messages[0].second, "error") << c.what;
        EXPECT_EQ(run.output(), kOld) << c.what;
        EXPECT_EQ(run.files_in_dir(), 1u) << c.what;
    }
}

TEST(DSACSV, TheFrameMessageIsFollowedByItsCauseOnTheConsole)
{
    // Also keeps the console lines, which arrive through print_line separately from the status
    // messages.
    struct LineRecorder : RecordingBroadcaster {
        std::vector<std::string> lines;
        void print_line(const std::string& line) override { lines.push_back(line); }
    };
    struct Case {
        bool with_recording;
        int channel;
        double T_slow;
        const char* cause;
    };
    // A T_slow of 2 s is below the default T_fast of 2.5 s, so not even one column fits.
    const Case cases[] = {
        {false, 0, 1200, "No recording is loaded."},
        // In the channel menu's terms: which choice, which signal, how many there are.
        {true, 2, 1200, "The recording has 2 signals; R1 takes signal 2."},
        {true, 0, 2, "is shorter than one epoch"},
    };
    for (const auto& c : cases) {
        CSVRun run(c.with_recording ? make_recording(256, 1500, 2) : nullptr);
        LineRecorder console;
        run.renderer.broadcaster = &console;
        run.renderer.processingSettings.channel_number = c.channel;
        run.renderer.processingSettings.T_slow = c.T_slow;
        run.renderer.create_dsa_csv_file(20);
        // The status line has the cause's first line after the frame message; the
        // console the whole cause.
        ASSERT_EQ(console.messages.size(), 1u) << c.cause;
        EXPECT_EQ(console.messages[0].first.rfind(kFrameMsg + " ", 0), 0u) << console.messages[0].first;
        EXPECT_NE(console.messages[0].first.find(c.cause), std::string::npos) << console.messages[0].first;
        ASSERT_EQ(console.lines.size(), 1u) << c.cause;
        EXPECT_NE(console.lines[0].find(c.cause), std::string::npos) << console.lines[0];
        // No earlier file was put down in this test, so a refusal has to leave the folder empty.
        EXPECT_EQ(run.files_in_dir(), 0u);
    }
}

TEST(DSACSV, DefaultsAtWholeEpochRatesAreByteIdenticalToTheTableLayout)
{
    // At 256 and 250 Hz an epoch of 2.5 s is whole; labels k / 2.5 are then the bins'
    // frequencies, and the file must carry exactly those texts (1.2, not 1.2000000000000002).
    for (const double rate : {256.0, 250.0}) {
        CSVRun run(make_recording(rate, 1500));
        run.renderer.create_dsa_csv_file(20.0);
        ASSERT_EQ(run.messages.messages, run.only(kDoneMsg, "success")) << rate;

        // Spells out the defaults the writer is expected to use: epochs of 2.5 s, a window of 1200
        // s, up to 40 Hz, channel 0. The start is in seconds here, so 20 minutes becomes 1200.
        const DSAMatrix m = run.renderer.eegData->get_dsa_frame(2.5, 1200, 40, 1200, 0);
        const std::string text = run.output();
        EXPECT_EQ(text, expected_dsa_csv(m, 2.5)) << rate;

        const auto lines = split(text, '\n');
        ASSERT_EQ(lines.size(), 102u) << rate;  // header and 101 bins
        const auto header = split(lines.front(), ',');
        // 1200 s / 2.5 s = 480 columns, plus the label column.
        ASSERT_EQ(header.size(), 481u);
        EXPECT_EQ(header[0], "Frequency (Hz) \\ Time (min)");
        EXPECT_EQ(header[1], "0.0");
        EXPECT_EQ(header[480], "19.958333333333332");
        EXPECT_EQ(split(lines[1], ',')[0], "40.0");
        EXPECT_EQ(split(lines[4], ',')[0], "38.8");
        EXPECT_EQ(split(lines[98], ',')[0], "1.2");
        EXPECT_EQ(split(lines.back(), ',')[0], "0.0");
        for (const auto& line : lines) EXPECT_EQ(split(line, ',').size(), 481u);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_NE(text.back(), '\n');
    }
}

TEST(DSACSV, LabelsAreTheBinFrequenciesWhenAnEpochIsNotWhole)
{
    // 178.2 Hz x 2.5 s = 445.5: 445-sample epochs, bins 0.40045 Hz apart, 100 rows.
    CSVRun run(make_recording(178.2, 1500));
    run.renderer.create_dsa_csv_file(20.0);
    ASSERT_EQ(run.messages.messages, run.only(kDoneMsg, "success"));

    const DSAMatrix m = run.renderer.eegData->get_dsa_frame(2.5, 1200, 40, 1200, 0);
    // Bin 99 lies at 39.644 Hz and bin 100 would lie at 40.045 Hz, above the 40 Hz limit, so bins
    // 0 to 99 remain.
    ASSERT_EQ(m.rows, 100);
    const auto lines = split(run.output(), '\n');
    ASSERT_EQ(lines.size(), 101u);
    for (int r = 0; r < m.rows; ++r) {
        const double label = std::stod(split(lines[static_cast<size_t>(r) + 1], ',')[0]);
        const double f = m.row_frequencies[static_cast<size_t>(r)];
        // The tolerance is relative above 1 Hz and absolute below it, because a purely relative
        // one would shrink to nothing at the 0 Hz row.
        EXPECT_NEAR(label, f, 1e-13 * std::max(f, 1.0)) << "row " << r;
    }
    EXPECT_EQ(split(lines[1], ',')[0], number_text(99 * 178.2 / 445));  // 39.6444943820..., not 39.6
    EXPECT_NE(split(lines[1], ',')[0], "39.6");
    EXPECT_EQ(split(lines.back(), ',')[0], "0.0");
}

TEST(DSACSV, FollowsTheWindowSettingsAndAStartPastTheEnd)
{
    // T_slow 10 s, T_fast 2.5 s: four columns. Past the end gives the last whole window.
    CSVRun run(make_recording(256, 60));
    run.renderer.processingSettings.T_slow = 10;
    run.renderer.processingSettings.channel_number = 3;
    run.renderer.create_dsa_csv_file(1.0);  // exactly the end
    // Both calls write to the same name, so the first result has to be read before the second call
    // replaces it.
    const std::string at_end = run.output();
    run.renderer.create_dsa_csv_file(500.0);
    EXPECT_EQ(run.output(), at_end);
    EXPECT_EQ(run.messages.messages.size(), 2u);

    const DSAMatrix m = run.renderer.eegData->get_dsa_frame(2.5, 10, 40, 60, 3);
    EXPECT_EQ(at_end, expected_dsa_csv(m, 2.5));
    EXPECT_EQ(split(split(at_end, '\n')[0], ',').size(), 5u);
}

TEST(DSACSV, CapitalCSVEndingIsAccepted)
{
    CSVRun run(make_recording(256, 60), "Table.CSV");
    run.renderer.processingSettings.T_slow = 5;
    run.renderer.create_dsa_csv_file(0.5);
    EXPECT_EQ(run.messages.messages, run.only(kDoneMsg, "success"));
    // 5 s / 2.5 s gives two columns, at 0 and 2.5 / 60 minutes. The newline straight after the
    // second label shows that there is no third.
    EXPECT_EQ(run.output().rfind("Frequency (Hz) \\ Time (min),0.0,0.041666666666666664\n40.0,", 0), 0u);
}

TEST(DSACSV, AnUnwritableFileThrowsWithoutASuccessMessage)
{
    CSVRun run(make_recording(256, 60), "missing/folder/table.csv");
    run.renderer.processingSettings.T_slow = 5;
    // The parent folders do not exist. Unlike a refusal, a failure to write reaches the caller as
    // an exception, and the empty folder shows that the missing path was not created along the
    // way.
    EXPECT_THROW(run.renderer.create_dsa_csv_file(0.5), std::runtime_error);
    EXPECT_TRUE(run.messages.messages.empty());
    EXPECT_EQ(run.files_in_dir(), 0u);
}

TEST(TimeCSV, RefusalsComeInOrderAndKeepTheEarlierFile)
{
    // 60 s at 256 Hz (M = 15360), slow window 2 s (512 samples).
    struct Case {
        const char* what;
        double start_min;
        const char* output;
        std::string message;
    };
    const double one_sample_min = 1.0 / 256 / 60;
    // The start is checked first, then the end, then the file ending. A start of 58 s is sample
    // 14848, and 14848 + 512 = 15360 equals M, which is already refused although the last sample
    // needed would be 15359.
    const Case cases[] = {
        {"negative start", -0.5, "t.csv", kStartMsg},
        {"start one sample before 0", -one_sample_min, "t.csv", kStartMsg},
        {"not-a-number start", std::nan(""), "t.csv", kStartMsg},
        {"start at the end", 1.0, "t.csv", kStartMsg},
        {"start past the end wins over a png ending", 5.0, "t.png", kStartMsg},
        {"end index equal to M", 58.0 / 60, "t.csv", kEndMsg},
        {"end past the end wins over a png ending", 59.0 / 60, "t.png", kEndMsg},
        {"good window, png ending", 0.5, "t.png", kEndingMsg},
    };
    for (const auto& c : cases) {
        CSVRun run(make_recording(256, 60), c.output);
        run.renderer.processingSettings.T_slow = 2;
        run.put_old_file();
        run.renderer.create_time_csv_file(c.start_min);
        EXPECT_EQ(run.messages.messages, run.only(c.message, "error")) << c.what;
        EXPECT_EQ(run.output(), kOld) << c.what;
        EXPECT_EQ(run.files_in_dir(), 1u) << c.what;
    }
}

TEST(TimeCSV, WritesEverySampleOfTheWindowWithItsTime)
{
    CSVRun run(make_recording(256, 60), "samples.CSV");
    run.renderer.processingSettings.T_slow = 2;
    run.renderer.processingSettings.channel_number = 1;
    // Success must replace this text completely; anything left over or appended would break the
    // full comparison below.
    run.put_old_file();
    run.renderer.create_time_csv_file(0.25);  // 15 s: samples 3840 .. 4351
    ASSERT_EQ(run.messages.messages, run.only(kDoneMsg, "success"));

    const auto& ch = run.renderer.eegData->held_channel(1);
    std::string expected = "Time (s), Amplitude (uV)";
    // The end is exclusive: 3840 + 512 = 4352 is the first sample left out, so the file has 512
    // rows and a header.
    for (int i = 3840; i < 4352; ++i) {
        expected += '\n';
        expected += number_text(i / 256.0);
        expected += ',';
        // Samples are held in millivolts and the column is in microvolts, hence the factor of
        // 1000.
        expected += number_text(ch[static_cast<size_t>(i)] * 1000.0);
    }
    const std::string text = run.output();
    EXPECT_EQ(text, expected);
    const auto lines = split(text, '\n');
    ASSERT_EQ(lines.size(), 513u);
    EXPECT_EQ(lines[1].substr(0, 5), "15.0,");
    EXPECT_EQ(lines.back().substr(0, 12), "16.99609375,");
}

TEST(TimeCSV, WindowEdges)
{
    // A start a little below 0 (rate x seconds above -1) truncates to sample 0.
    {
        CSVRun run(make_recording(256, 60));
        run.renderer.processingSettings.T_slow = 2;
        // Half a sample early: 256 x seconds is -0.5, which becomes index 0, while a whole sample
        // early is refused in the test above. The end falls to 511.5 and becomes 511, so the
        // window loses one row and holds samples 0 to 510.
        run.renderer.create_time_csv_file(-0.5 / 256 / 60);
        ASSERT_EQ(run.messages.messages, run.only(kDoneMsg, "success"));
        const auto lines = split(run.output(), '\n');
        ASSERT_EQ(lines.size(), 512u);  // end index trunc(256 x 1.998) = 511
        EXPECT_EQ(lines[1], "0.0," + number_text(run.renderer.eegData->held_channel(0)[0] * 1000.0));
    }
    // The last window accepted ends one sample short of the recording's end.
    {
        CSVRun run(make_recording(256, 60));
        run.renderer.processingSettings.T_slow = 2;
        // The start is sample 14847 and the exclusive end 15359, one below M = 15360. The last row
        // is therefore sample 15358.
        run.renderer.create_time_csv_file((58.0 - 1.0 / 256) / 60);
        ASSERT_EQ(run.messages.messages, run.only(kDoneMsg, "success"));
        const auto lines = split(run.output(), '\n');
        ASSERT_EQ(lines.size(), 513u);
        EXPECT_EQ(lines.back(), number_text(15358 / 256.0) + "," +
                                    number_text(run.renderer.eegData->held_channel(0)[15358] * 1000.0));
    }
}

TEST(TimeCSV, NoRecordingMissingChannelOrEmptyWindowThrowsBeforeTheFile)
{
    struct Case {
        const char* what;
        bool with_recording;
        int channel;
        double T_slow;
    };
    const Case cases[] = {
        {"no recording", false, 0, 2},
        {"channel the recording lacks", true, 2, 2},
        {"negative channel", true, -1, 2},
        {"empty slow window", true, 0, 0},
    };
    // The start of 15 s is valid for the 60 s recording, so each exception comes from the fault in
    // the case and not from the window's position. The untouched earlier file shows that the throw
    // comes before the output is opened for writing.
    for (const auto& c : cases) {
        CSVRun run(c.with_recording ? make_recording(256, 60, 2) : nullptr);
        run.renderer.processingSettings.channel_number = c.channel;
        run.renderer.processingSettings.T_slow = c.T_slow;
        run.put_old_file();
        EXPECT_THROW(run.renderer.create_time_csv_file(0.25), std::runtime_error) << c.what;
        EXPECT_TRUE(run.messages.messages.empty()) << c.what;
        EXPECT_EQ(run.output(), kOld) << c.what;
    }
}
