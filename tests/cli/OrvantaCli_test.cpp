// End-to-end runs of the built orvanta-cli on the generated sample recording.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "render/DSADisplay.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Splits at newlines and drops them. A final newline adds no empty line, so a table of one header
// and n rows gives n + 1 lines whether or not the file ends with one.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Width and height from a PNG's IHDR chunk.
std::pair<int, int> png_size(const fs::path& p)
{
    const std::string bytes = read_file(p);
    // IHDR is the first chunk, after 8 bytes of signature, 4 of length and 4 of type, which puts
    // the width at byte 16 and the height at byte 20. A file shorter than 24 bytes or without the
    // letters PNG after its first byte gives 0 by 0, which fails the size checks.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // PNG stores numbers with the high byte first: 0, 0, 7, 128 is 7 x 256 + 128 = 1920. The casts
    // matter where char is signed, as the byte 128 would otherwise enter the sum as -128.
    const auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

const std::string kSample = testpaths::sample_file().string();
}  // namespace

TEST(OrvantaCli, HelpNamesTheCommandsOptionsAndDefaults)
{
    const CliRun top = run_orvanta_cli({"--help"});
    EXPECT_EQ(top.exit_code, 0);
    for (const char* part : {"info", "dsa", "csv", "Examples:", "Exit status"})
        EXPECT_TRUE(contains(top.out, part)) << part << "\n" << top.out;

    const CliRun dsa = run_orvanta_cli({"dsa", "--help"});
    EXPECT_EQ(dsa.exit_code, 0);
    // The numbers and the full resolution name in this list pin what the help says about defaults
    // and choices, so a change there must be made here too.
    for (const char* part : {"--output", "--channel", "--start", "--resolution", "--min-db", "--max-db",
                             "--font-size", "--tick-size", "--slow-time", "--fast-time", "--time-amplitude",
                             "1080p (1920x1080)", "4k", "720p", "-40", "2.5", "Examples:"})
        EXPECT_TRUE(contains(dsa.out, part)) << part << "\n" << dsa.out;

    const CliRun csv = run_orvanta_cli({"csv", "--help"});
    EXPECT_EQ(csv.exit_code, 0);
    for (const char* part : {"--table", "dsa", "time", "Examples:"})
        EXPECT_TRUE(contains(csv.out, part)) << part << "\n" << csv.out;
}

TEST(OrvantaCli, BadUsageExitsWithTwoAndWritesNothing)
{
    TempDir dir;
    const std::string png = (dir / "x.png").string();
    const std::string csv = (dir / "x.csv").string();
    // Every case must fail while the options are taken. Empty and blank numbers count as errors
    // instead of falling back to a default, "inf" and "nan" are refused although they can be read
    // as floating-point numbers, and the font size takes whole numbers only.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"dsa", kSample},
        {"dsa", "-o", png},
        {"dsa", kSample, "-o", png, "--channel", "X9"},
        {"dsa", kSample, "-o", png, "--resolution", "999p"},
        {"dsa", kSample, "-o", png, "--font-size", "0"},
        {"dsa", kSample, "-o", png, "--start", "soon"},
        {"dsa", kSample, "-o", png, "--start", ""},
        {"dsa", kSample, "-o", png, "--min-db", ""},
        {"dsa", kSample, "-o", png, "--font-size", "12.5"},
        {"dsa", kSample, "-o", png, "--slow-time", "inf"},
        {"csv", kSample, "-o", csv, "--table", "spectrum"},
        {"csv", kSample, "-o", csv, "--start", "nan"},
        {"csv", kSample, "-o", csv, "--start", ""},
        {"csv", kSample, "-o", csv, "--table", "time", "--start", " "},
        {"csv", kSample, "-o", csv, "--fast-time", ""},
    };
    for (const auto& args : cases) {
        const CliRun r = run_orvanta_cli(args);
        std::string shown;
        // The inner += returns the string itself, so the argument and then the space are added to
        // the same text.
        for (const auto& a : args) (shown += a) += ' ';
        EXPECT_EQ(r.exit_code, 2) << shown << "\n" << r.out;
    }
    // All cases share one folder, so a single look at the end covers them: a file left by any of
    // them would show here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OrvantaCli, FailedOperationsExitWithOneAndSayWhy)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string csv = (dir / "x.csv").string();
    // These command lines are well formed, so they get past the usage check and fail in the
    // operation with exit 1. A start of 100 min lies beyond the 60-minute sample; 45 min lies
    // inside it, so there only the end of the window can be out of range.
    const std::vector<Case> cases = {
        {{"csv", (dir / "none.edf").string(), "-o", csv},
         "Error Opening file(s). No such files or invalid data format."},
        {{"csv", kSample, "-o", (dir / "x.txt").string()}, "Try '.csv' instead."},
        {{"csv", kSample, "-o", csv, "--start", "-1"},
         "Unable to generate DSA Frame. Consider Checking the Start Time."},
        {{"csv", kSample, "-o", csv, "--table", "time", "--start", "100"},
         "Requested start time is outside the length of the input files."},
        {{"csv", kSample, "-o", csv, "--table", "time", "--start", "45"},
         "Requested ending time is outside the length of the input files."},
        {{"csv", kSample, "-o", (dir / "no" / "x.csv").string()}, "Error: Unable to write CSV file"},
        {{"dsa", kSample, "-o", (dir / "x.gif").string(), "--start", "-1"},
         "Requested start time predates the start of the file."},
        {{"dsa", kSample, "-o", (dir / "x.tif").string()}, "File ending '.tif' is not supported."},
        {{"dsa", kSample, "-o", (dir / "x.png").string(), "--start", "-1"},
         "Unable to generate DSA Frame. Consider Checking the Start Time."},
        // Values no operation can use, refused by the request as in the window.
        {{"csv", kSample, "-o", csv, "--fast-time", "0"},
         "Fast Time (s) must be above 0 s. Settings not updated."},
        {{"csv", kSample, "-o", csv, "--slow-time", "0.01"},  // 0.6 s, shorter than a 2.5 s epoch
         "Slow Time (min) must hold at least one epoch of Fast Time (s)"},
        {{"csv", kSample, "-o", csv, "--fast-time", "0.001"},  // under one sample at 256 Hz
         "Fast Time (s) must hold at least one sample at the recording's 256 Hz"},
        {{"dsa", kSample, "-o", (dir / "x.png").string(), "--time-amplitude", "0"},
         "Time Amplitude (uV) must be above 0 uV."},
        {{"dsa", kSample, "-o", (dir / "x.png").string(), "--min-db", "10", "--max-db", "5"},
         "Unable to draw the DSA: Min dB (10) must be below Max dB (5)."},
    };
    for (const auto& c : cases) {
        const CliRun r = run_orvanta_cli(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.message << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        // Output goes to no terminal here, so the escape sequence that opens a colour code must
        // not turn up in it.
        EXPECT_FALSE(contains(r.out, "\x1b[")) << "colour codes without a terminal";
    }
    // A failed operation must not leave an empty or partial output behind either, whichever case
    // it was.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OrvantaCli, DSACSVCarriesTheOptionsIntoTheRenderer)
{
    // The file must be the renderer's own for the same settings, read in-process.
    TempDir dir;
    // The upper-case ending and the lower-case channel name are deliberate: both must be accepted
    // in any case.
    const fs::path out = dir / "case.CSV";
    const CliRun r = run_orvanta_cli({"csv", kSample, "-o", out.string(), "--channel", "r2", "--start", "30",
                                      "--slow-time", "5", "--fast-time", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "File Loaded"));
    EXPECT_TRUE(contains(r.out, "CSV Ouput Written"));

    DSADisplay renderer;
    renderer.load_eeg_data(std::vector<std::string>{kSample});
    // The same settings in the renderer's own terms: 5 min is 300 s, the epoch is 2 s and R2 is
    // channel 3, counted from 0. The start stays in minutes. If the command line converted any of
    // these differently, the two files would differ.
    renderer.processingSettings = {300, 2, 3, {}};
    renderer.outputFileName = (dir / "expected.csv").string();
    renderer.create_dsa_csv_file(30);
    const std::string text = read_file(out);
    EXPECT_EQ(text, read_file(renderer.outputFileName));

    const auto lines = lines_of(text);
    // From 0 to 40 Hz in steps of 0.5 Hz there are 81 bins, and the header makes 82 lines.
    ASSERT_EQ(lines.size(), 82u);  // 2 s epochs at 256 Hz: 0.5 Hz bins, 0 .. 40 Hz
    // 300 s of 2 s epochs are 150 columns, each with a comma before it after the label column. The
    // rows run from the highest frequency down, so the first one under the header is 40 Hz.
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 150);
    EXPECT_EQ(lines[1].substr(0, 5), "40.0,");
}

TEST(OrvantaCli, TimeCSVWritesTheWindowsSamples)
{
    TempDir dir;
    const fs::path out = dir / "samples.csv";
    const CliRun r = run_orvanta_cli({"csv", kSample, "-o", out.string(), "--table", "time", "--start", "1",
                                      "--slow-time", "0.5", "--channel", "L2"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto lines = lines_of(read_file(out));
    // Half a minute is 30 s, so 30 x 256 = 7680 samples follow the header.
    ASSERT_EQ(lines.size(), 1u + 30 * 256);
    EXPECT_EQ(lines[0], "Time (s), Amplitude (uV)");
    EXPECT_EQ(lines[1].substr(0, 5), "60.0,");
    // The last sample is number 7679 counted from 0: 60 + 7679 / 256 = 89.99609375 s. The window's
    // end at 90 s is not part of it.
    EXPECT_EQ(lines.back().substr(0, 12), "89.99609375,");
}

TEST(OrvantaCli, DSAImageAtTheChosenResolution)
{
    TempDir dir;
    const fs::path png = dir / "case.png";
    // No resolution is given, so this run shows the default of 1080p. The second run takes both
    // its ending and its resolution name in upper case.
    const CliRun r = run_orvanta_cli({"dsa", kSample, "-o", png.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Image Generated")) << r.out;
    EXPECT_EQ(png_size(png), std::make_pair(1920, 1080));

    const fs::path small = dir / "small.PNG";
    const CliRun r2 = run_orvanta_cli({"dsa", kSample, "-o", small.string(), "--resolution", "720P"});
    ASSERT_EQ(r2.exit_code, 0) << r2.out;
    EXPECT_EQ(png_size(small), std::make_pair(1280, 720));
}

namespace {
// ffprobe's count of decoded video frames and the number of audio streams; -1 without ffprobe.
std::pair<int, int> probe_frames_and_audio(const fs::path& file)
{
    // This format prints bare values without section names, one line per stream, so the frame
    // count can be read as a number and the audio streams counted as lines.
    const std::string base = "ffprobe -v error -of csv=p=0 ";
    const auto read = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
            ::pclose(pipe);
        }
        return text;
    };
    // Frames are counted by decoding the whole video stream instead of trusting a number in the
    // container.
    const std::string frames = read(
        base + "-count_frames -select_streams v -show_entries stream=nb_read_frames '" + file.string() + "'");
    const std::string audio =
        read(base + "-select_streams a -show_entries stream=index '" + file.string() + "'");
    // This must come before the conversion, because std::stoi throws on an empty text.
    if (frames.empty()) return {-1, -1};
    return {std::stoi(frames), static_cast<int>(std::count(audio.begin(), audio.end(), '\n'))};
}
}  // namespace

// Runs what follows in a folder of its own: the sound track's temporary files are made
// in the working directory, which parallel tests share.
struct InFolder {
    // The member is initialised before the constructor's body changes the folder, so it holds the
    // folder to go back to.
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& dir) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(before); }
};

// mp4 and gif by the ending, with the display options: from minute 59.5 of the
// 60-minute sample, 11 frames (epochs 1428 to 1438), with the sound track when asked.
TEST(OrvantaCli, DSAAnimationByEndingWithItsOptions)
{
    TempDir dir;
    // Declared after the temporary folder and so destroyed before it: the process has left the
    // folder by the time it is removed.
    const InFolder cwd(dir.path());
    const fs::path mp4 = dir / "case.mp4";
    const CliRun r =
        run_orvanta_cli({"dsa", kSample, "-o", mp4.string(), "--start", "59.5", "--resolution", "360p",
                         "--sef", "--sound", "--freq-panel", "--time-panel", "--sef-panel"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Attaching Audio to Video")) << r.out;
    EXPECT_TRUE(contains(r.out, "Complete")) << r.out;
    const auto [frames, audio] = probe_frames_and_audio(mp4);
    // Skipping returns from the test, so the gif half below doesn't run either without ffprobe.
    if (frames < 0) GTEST_SKIP() << "no ffprobe here";
    // 59.5 min is 3570 s, and 3570 / 2.5 = 1428 is the first epoch drawn.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(audio, 1);

    const fs::path gif = dir / "case.gif";
    // A gif can't carry sound, so --sound is expected to be passed over: the run succeeds, makes
    // no sound track and still has all 11 frames.
    const CliRun g = run_orvanta_cli({"dsa", kSample, "-o", gif.string(), "--start", "59.5", "--resolution",
                                      "360p", "--time-panel", "--sound"});
    ASSERT_EQ(g.exit_code, 0) << g.out;
    EXPECT_FALSE(contains(g.out, "Sonicated")) << g.out;
    EXPECT_EQ(probe_frames_and_audio(gif), std::make_pair(11, 0));
}

TEST(OrvantaCli, EveryResolutionNameAndShortFormIsAccepted)
{
    // A start of -1 stops after the options are taken, so no image is drawn: exit 1 with
    // the frame message shows that the resolution passed, exit 2 that it did not.
    TempDir dir;
    const std::string png = (dir / "x.png").string();
    // The list mixes short names, the full names with their sizes in brackets, a bare size and
    // both spellings of 4k.
    for (const char* name :
         {"360p", "480p", "720p", "1080p", "1440p", "4k", "4K", "360p (640x360)", "480p (640x480)",
          "720p (1280x720)", "1080p (1920x1080)", "2560x1440", "4K (3840x2160)"}) {
        const CliRun r = run_orvanta_cli({"dsa", kSample, "-o", png, "--resolution", name, "--start", "-1"});
        EXPECT_EQ(r.exit_code, 1) << name << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "Unable to generate DSA Frame.")) << name;
    }
}

TEST(OrvantaCli, ErrorsAndTheirCausesGoToStandardErrorTheRestToStandardOutput)
{
    TempDir dir;
    const fs::path err = dir / "stderr.txt";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> on_stderr;
    };
    const std::string png = (dir / "x.png").string();
    const std::vector<Case> cases = {
        {{"dsa", kSample, "-o", png, "--start", "-1", "--channel", "R1"},
         1,
         {"Unable to generate DSA Frame. Consider Checking the Start Time.",
          "Requested start time predates the start of the file."}},
        {{"dsa", kSample, "-o", (dir / "x.tif").string()}, 1, {"File ending '.tif' is not supported."}},
        {{"csv", kSample, "-o", (dir / "x.csv").string(), "--table", "time", "--start", "100"},
         1,
         {"Requested start time is outside the length of the input files."}},
        {{"csv", (dir / "none.edf").string(), "-o", (dir / "x.csv").string()},
         1,
         {"Error Opening file(s). No such files or invalid data format."}},
        {{"dsa", kSample, "-o", png, "--start", ""}, 2, {"--start", "expected a number"}},
        {{"csv", kSample, "-o", (dir / "x.csv").string(), "--start", "soon"}, 2, {"--start", "\"soon\""}},
    };
    for (const auto& c : cases) {
        // With a second argument standard error goes to that file and the result's text holds
        // standard output alone. The calls without it return the error messages in the result's
        // text, which is why the other tests look for them there.
        const CliRun r = run_orvanta_cli(c.args, err);
        const std::string errors = read_file(err);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.on_stderr[0] << "\n" << r.out << errors;
        for (const auto& part : c.on_stderr) {
            EXPECT_TRUE(contains(errors, part)) << part << "\n" << errors;
            // Checked both ways: a message printed on both streams would pass the first
            // expectation and fail this one.
            EXPECT_FALSE(contains(r.out, part)) << part << "\n" << r.out;
        }
        // Only runs that got past the options and had a readable recording can have loaded it.
        // Usage errors stop earlier, and the missing file is told apart by its argument.
        if (c.exit_code == 1 && c.args[1] == kSample) {
            EXPECT_TRUE(contains(r.out, "File Loaded")) << r.out;
        }
    }
    // The captured errors lie in the same folder as the outputs, so their file must go before the
    // folder can count as empty.
    fs::remove(err);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Each signal's duration at its own rate, which signal each channel choice takes, and
// the loader's reasons and notices, as the other commands print them.
TEST(OrvantaCli, InfoShowsEachSignalAtItsRateAndWhatTheChoicesTake)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "edfio_short_psg.edf")) GTEST_SKIP() << "no shared EDF files";
    const CliRun psg = run_orvanta_cli({"info", (shared / "edfio_short_psg.edf").string()});
    ASSERT_EQ(psg.exit_code, 0) << psg.out;
    // True when one single line holds all the parts, so a rate and a sample count found on
    // different lines don't pass. The leading spaces in the parts keep " 300 samples" from
    // matching a longer number such as 1300.
    const auto has_line = [](const std::string& out, std::vector<std::string> parts) {
        for (const auto& line : lines_of(out)) {
            bool all = true;
            for (const auto& p : parts) all = all && contains(line, p);
            if (all) return true;
        }
        return false;
    };
    // The duration is samples divided by the signal's own rate: 300 at 1 Hz and 30000 at 100 Hz
    // both give 300 s. One common rate for the whole file would get one of the two wrong.
    EXPECT_TRUE(has_line(psg.out, {"Resp oro-nasal", " 300 samples", " 1 Hz", "300.00 s (5.00 min)"}))
        << psg.out;
    EXPECT_TRUE(has_line(psg.out, {"EEG Fpz-Cz", " 30000 samples", " 100 Hz", "300.00 s"})) << psg.out;
    EXPECT_TRUE(contains(psg.out, "  L1 = signal 0 \"EEG Fpz-Cz\" at 100 Hz\n")) << psg.out;
    EXPECT_TRUE(contains(psg.out, "  R2 = signal 3 \"Resp oro-nasal\" at 1 Hz\n")) << psg.out;
    EXPECT_TRUE(contains(
        psg.out, "Sample rates differ between the signals: signals 3-6 at 1 Hz. Each is analysed at its "
                 "own rate."))
        << psg.out;

    const CliRun mne = run_orvanta_cli({"info", (shared / "mne_test_reduced.edf").string()});
    ASSERT_EQ(mne.exit_code, 0) << mne.out;
    // Again 3072 / 512 and 6 / 1 both give 6 s. The spaces around " A1 " keep it from matching the
    // line of A10.
    EXPECT_TRUE(has_line(mne.out, {" A10 ", " 3072 samples", " 512 Hz", " 6.00 s"})) << mne.out;
    EXPECT_TRUE(has_line(mne.out, {" A1 ", " 6 samples", " 1 Hz", " 6.00 s"})) << mne.out;

    // Two files of a case at different rates, one file that is no EDF.
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 2;
    for (const char* label : {"Fp1", "Fp2", "F7", "F8"})
        edf.channels.push_back({label, 256, constant_signal(1)});
    write_edf(dir / "a.edf", edf);
    // The same channels at half the rate. With the later start the second file follows directly on
    // the first, whose two records of 256 samples last 2 s at 256 Hz, so no gap enters the
    // messages.
    for (auto& c : edf.channels) c.samples_per_record = 128;
    edf.start_s = 2;
    write_edf(dir / "b.edf", edf);
    write_bytes(dir / "c.edf", "not a recording");
    const std::string a = (dir / "a.edf").string(), b = (dir / "b.edf").string(),
                      c = (dir / "c.edf").string();
    const fs::path joined_err = dir / "joined_stderr.txt";
    // The files are given in reverse on purpose, so the order in the output can only come from
    // sorting the paths. One file that can't be read doesn't fail the run as long as others load.
    const CliRun joined = run_orvanta_cli({"info", c, b, a}, joined_err);
    ASSERT_EQ(joined.exit_code, 0) << joined.out;
    const std::vector<std::string> diagnostics = lines_of(read_file(joined_err));
    // Exactly two lines: the rate notice for the files that did load belongs to standard output
    // and must not appear here.
    ASSERT_EQ(diagnostics.size(), 2u) << read_file(joined_err);
    EXPECT_EQ(diagnostics[0], "Unable to load file: " + c);
    EXPECT_EQ(diagnostics[1],
              "Reason: not an EDF file (it does not begin with the version field of EDF or BDF)");
    fs::remove(joined_err);
    const std::vector<std::string> lines = lines_of(joined.out);
    ASSERT_GE(lines.size(), 3u) << joined.out;
    EXPECT_EQ(lines[0], "File Loaded");
    // In sorted order b.edf is read last, so its 128 Hz becomes the rate of the whole recording,
    // although it stood before a.edf on the command line.
    EXPECT_EQ(lines[1],
              "Sample rates differ between the files: 256 Hz in " + a + "; 128 Hz in " + b +
                  ". The recording takes 128 Hz, the rate of the last file read, for all of its samples.");
    EXPECT_EQ(lines[2], "Recording of 2 file(s), joined in sorted path order");
    EXPECT_TRUE(contains(joined.out, "  R1 = signal 2 \"F7\" at 128 Hz\n")) << joined.out;

    const fs::path err = dir / "stderr.txt";
    // The same unreadable file on its own leaves nothing to load, and now the run fails.
    const CliRun refused = run_orvanta_cli({"info", c}, err);
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_TRUE(contains(read_file(err), "Error Opening file(s). No such files or invalid data format."))
        << refused.out << read_file(err);
}

TEST(OrvantaCliResearch, TrendsWritesARowPerEpochAndTheEstimateReachesTheTables)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    const fs::path trends = dir / "trends.csv";
    CliRun r = run_orvanta_cli({"trends", sample, "-o", trends.string(), "--channel", "R1"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto lines = lines_of(read_file(trends));
    // 3600 s / 2.5 s = 1440 epochs, one row each under the header.
    ASSERT_EQ(lines.size(), 1u + 1440);  // 60 minutes of 2.5 s epochs
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the line begins with the text. Columns added after these don't break it.
    EXPECT_EQ(lines[0].rfind("Time (s),SEF50 (Hz),SEF80 (Hz),SEF95 (Hz),Peak (Hz)", 0), 0u);
    // Index 0 is the header, so index 1440 is the last epoch, which starts at 1439 x 2.5 = 3597.5
    // s.
    EXPECT_EQ(lines[1440].rfind("3597.5,", 0), 0u);

    // --estimate multitaper changes the DSA table; the defaults stay those of the window.
    const fs::path plain = dir / "plain.csv", tapered = dir / "tapered.csv", again = dir / "again.csv";
    // One run names no estimate and the other names the periodogram. Equal bytes prove that it is
    // the default, and the multitaper run below must then differ from both.
    ASSERT_EQ(run_orvanta_cli({"csv", sample, "-o", plain.string()}).exit_code, 0);
    ASSERT_EQ(run_orvanta_cli({"csv", sample, "-o", again.string(), "--estimate", "periodogram"}).exit_code,
              0);
    r = run_orvanta_cli(
        {"csv", sample, "-o", tapered.string(), "--estimate", "multitaper", "--nw", "3", "--tapers", "5"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(plain), read_file(again));
    EXPECT_NE(read_file(plain), read_file(tapered));
    // The estimate changes the values but not the shape of the table: the number of lines stays
    // the same.
    EXPECT_EQ(lines_of(read_file(plain)).size(), lines_of(read_file(tapered)).size());
    // So does the 3D terrain's mesh, with the same number of triangles.
    const fs::path plain_stl = dir / "plain.stl", tapered_stl = dir / "tapered.stl";
    ASSERT_EQ(run_orvanta_cli({"spectrogram", sample, "-o", plain_stl.string()}).exit_code, 0);
    ASSERT_EQ(run_orvanta_cli({"spectrogram", sample, "-o", tapered_stl.string(), "--estimate", "multitaper"})
                  .exit_code,
              0);
    EXPECT_NE(read_file(plain_stl), read_file(tapered_stl));
    EXPECT_EQ(fs::file_size(plain_stl), fs::file_size(tapered_stl));
}

TEST(OrvantaCliResearch, BadEstimateAndBandOptionsAreUsageErrors)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    const std::string out = (dir / "x.csv").string();
    // Each list has the option under test at places 4 and 5, after the command, the recording and
    // the output, and the trace below relies on that order. Of the two band edge lists one is out
    // of order, with 8 before 4, and the other has three edges where the first has five.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"csv", sample, "-o", out, "--estimate", "welch"},
          std::vector<std::string>{"dsa", sample, "-o", out, "--nw", "0"},
          std::vector<std::string>{"trends", sample, "-o", out, "--tapers", "0"},
          std::vector<std::string>{"trends", sample, "-o", out, "--band-edges", "0.5,8,4,12,30"},
          std::vector<std::string>{"trends", sample, "-o", out, "--band-edges", "0.5,4,8"}}) {
        SCOPED_TRACE(args[4] + " " + args[5]);
        EXPECT_EQ(run_orvanta_cli(args).exit_code, 2);
        EXPECT_FALSE(fs::exists(out));
    }
    // An NW the 640-sample epoch cannot take is the operation's failure, told by the request.
    const CliRun r =
        run_orvanta_cli({"trends", sample, "-o", out, "--estimate", "multitaper", "--nw", "400"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.out, "Spectral Estimate: The multitaper NW must be above 0")) << r.out;
}

namespace {
// The SHA-256 as coreutils computes it, to check ours against.
std::string sha256sum(const fs::path& file)
{
    FILE* pipe = ::popen(("sha256sum " + shell_quoted(file.string())).c_str(), "r");
    if (!pipe) return {};
    char hex[65] = {};
    const size_t got = std::fread(hex, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(hex, got);
}
}  // namespace

TEST(OrvantaCliResearch, RecordBesideTheOutputAndRemakeGivesTheSameBytes)
{
    TempDir dir;
    const fs::path case_file = dir / "case.edf";
    // A copy, because the last part of the test changes the recording and the sample is shared
    // with other tests.
    fs::copy_file(testpaths::sample_file(), case_file);
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // Each case sets something away from its default, be it the start, the estimate, the table,
    // the channel or the resolution. A record that left that setting out would make different
    // bytes when the output is made again.
    const Case cases[] = {
        {{"csv", case_file.string(), "-o", (dir / "dsa.csv").string(), "--start", "30", "--estimate",
          "multitaper"},
         "dsa.csv"},
        {{"csv", case_file.string(), "-o", (dir / "time.csv").string(), "--table", "time", "--slow-time",
          "0.1"},
         "time.csv"},
        {{"trends", case_file.string(), "-o", (dir / "trends.csv").string(), "--channel", "R2"},
         "trends.csv"},
        {{"dsa", case_file.string(), "-o", (dir / "still.png").string(), "--resolution", "360p"},
         "still.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = c.args;
        args.push_back("--record");
        CliRun r = run_orvanta_cli(args);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The record takes the output's full name with .json added, so dsa.csv gets dsa.csv.json
        // and outputs that differ only in their ending keep separate records.
        const fs::path output = dir / c.output, record = dir / (c.output + ".json");
        ASSERT_TRUE(fs::exists(record));
        const std::string text = read_file(record);
        EXPECT_TRUE(contains(text, "\"sha256\"")) << text;
        EXPECT_TRUE(contains(text, "\"version\": \"1.0.0\""));
        // The switch that asks for a record is not part of what made the output, so it must not be
        // written down.
        EXPECT_FALSE(contains(text, "--record"));
        const auto json = nlohmann::json::parse(text);
        EXPECT_EQ(json["inputs"][0]["size"].get<std::uintmax_t>(), fs::file_size(case_file));
        // The program's own digests are compared with those of an independent tool. This has to
        // happen while the first output still exists, since it is removed further down.
        EXPECT_EQ(json["output"]["sha256"].get<std::string>(), sha256sum(output));
        EXPECT_EQ(json["inputs"][0]["sha256"].get<std::string>(), sha256sum(case_file));
        if (c.output == "trends.csv") {
            // Positions count from 0, so R2, the fourth channel, is 3.
            EXPECT_EQ(json["channel"]["position"], 3);
            EXPECT_EQ(json["channel"]["label"], "R2");
        }
        if (c.output == "terrain.stl") {
            EXPECT_EQ(json["request"]["smoothing_radius"], "1");
            EXPECT_EQ(json["settings"]["spectral_estimate"]["estimator"], "multitaper");
        }
        if (c.output == "dsa.csv") {
            EXPECT_EQ(json["settings"]["spectral_estimate"]["estimator"], "multitaper");
            // No number of tapers was given on the command line: the record must also hold the
            // values that came from defaults, so that a later change of default can't alter a
            // remake.
            EXPECT_EQ(json["settings"]["spectral_estimate"]["tapers"], 3);
            EXPECT_EQ(json["request"]["start_time_min"], "30");
        }
        // The bytes are kept and the file is removed before the remake. Were it left in place, a
        // remake that wrote nothing would still pass the comparison.
        const std::string made = read_file(output);
        fs::remove(output);
        // The record is the only argument, so the recording, the options and the output path must
        // all come from it.
        r = run_orvanta_cli({"remake", record.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "the same bytes as recorded")) << r.out;
        EXPECT_EQ(read_file(output), made);
    }

    // An input that changed since is refused, and nothing is made.
    std::ofstream(case_file, std::ios::app) << "x";
    // The output from the loop is still there and would hide the result; with it gone, its absence
    // after the refusal shows that nothing was made. The one byte added to the recording changes
    // both its size and its digest.
    fs::remove(dir / "trends.csv");
    const CliRun r = run_orvanta_cli({"remake", (dir / "trends.csv.json").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.out, "is not the file the output was made from")) << r.out;
    EXPECT_FALSE(fs::exists(dir / "trends.csv"));
    // A record that doesn't exist is a failed operation, not a usage error, since the command line
    // itself is well formed.
    EXPECT_EQ(run_orvanta_cli({"remake", (dir / "nothing.json").string()}).exit_code, 1);
}
