// The command line's word is true: exit 0 only when the named output was written,
// remake only when the record's line makes the recorded output, and the conventions
// of command-line tools (colour, --quiet, progress off a terminal, the cause of a
// missing input, the nearest command, control bytes shown).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/support/RunCli.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const std::string kSample = testpaths::sample_file().string();

// Put before the command line, this runs the program from another folder. The && keeps the command
// from running in the wrong place when cd fails.
std::string in_folder(const fs::path& dir) { return "cd " + shell_quoted(dir.string()) + " && "; }

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before a program reads it.
void write_json(const fs::path& path, const json& value) { std::ofstream(path) << value.dump(2); }
}  // namespace

// An animation from a start at or past the last epoch says so in a line that
// is no error and writes nothing: that is exit 1, the reason on standard error, and
// with --record the real reason (not "Cannot read late.mp4 to hash it").
TEST(CliTruth, AnOutputThatWasNotWrittenExitsOneWithTheReasonOnStandardError)
{
    TempDir dir;
    const fs::path err = dir / "stderr.txt";
    // The lists with --record matter on their own: recording hashes the output, and a missing
    // output must not replace the true reason with a hashing error.
    const std::vector<std::vector<std::string>> cases = {
        {"--start", "59.96"},
        {"--start", "70"},
        {"--start", "70", "--record"},
        {"--start", "59.99", "--record", "--quiet"},
    };
    for (const std::string ending : {"mp4", "gif"}) {
        for (const auto& extra : cases) {
            const fs::path output = dir / ("late." + ending);
            std::vector<std::string> args = {"dsa", kSample, "-o", output.string(), "--resolution", "360p"};
            args.insert(args.end(), extra.begin(), extra.end());
            // The trace reads extra[1], so each list above needs at least two entries.
            SCOPED_TRACE(ending + " " + extra[1] + (extra.size() > 2 ? " " + extra[2] : ""));
            // With the second argument, standard error goes to a file of its own, which lets the
            // test require the reason there.
            const CliRun r = run_orvanta_cli(args, err);
            const std::string errors = read_file(err);
            EXPECT_EQ(r.exit_code, 1) << r.out << errors;
            EXPECT_TRUE(contains(errors, "Start Time is after the end of the case.")) << errors;
            EXPECT_TRUE(contains(errors, output.string() + " was not written")) << errors;
            EXPECT_FALSE(contains(errors, "to hash it")) << errors;
            EXPECT_FALSE(fs::exists(output));
            EXPECT_FALSE(fs::exists(output.string() + ".json"));
        }
    }
    // An earlier file of that name is no output of this run.
    const fs::path earlier = dir / "late.gif";
    write_bytes(earlier, "earlier");
    // The old file still exists after the run, so its presence must not be taken as success: the
    // exit code is 1 and its bytes stay as they were.
    const CliRun r = run_orvanta_cli({"dsa", kSample, "-o", earlier.string(), "--start", "70"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(earlier), "earlier");
}

// A record is remade only by a line that writes its output from its folder, and every
// field remake reads is checked, with a clear reason, before anything runs.
TEST(CliTruth, RemakeRefusesARecordThatDoesNotRemakeItsOutput)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::copy_file(testpaths::sample_file(), dir / "case.edf");
    // The names are relative, so the record makes sense only together with its working directory.
    // That is what the cases with another folder and another -o put to the test.
    const CliRun made =
        run_orvanta_cli({"csv", "case.edf", "-o", "t.csv", "--slow-time", "1", "--start", "2", "--record"},
                        {}, in_folder(dir.path()));
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const json good = json::parse(read_file(dir / "t.csv.json"));
    const std::string table = read_file(dir / "t.csv");

    // `change` edits a copy of the good record, and `reason` is a part of the message that remake
    // must then print.
    struct Case {
        std::string name;
        std::function<void(json&)> change;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"--version", [](json& r) { r["command_line"] = {"--version"}; }, "writes no output"},
        {"--help",
         [](json& r) {
             r["command_line"] = {"csv", "--help"};
         },
         "writes no output"},
        {"info",
         [](json& r) {
             r["command_line"] = {"info", "case.edf"};
         },
         "writes no output"},
        {"another -o",
         [](json& r) {
             // This line would run and write a file, just not the recorded one. The check that
             // other.csv does not exist shows that it was refused before running.
             r["command_line"] = {"csv", "case.edf", "-o", "other.csv"};
         },
         "not the recorded output"},
        {"another folder", [&](json& r) { r["working_directory"] = (dir / "sub").string(); },
         "not the recorded output"},
        {"no inputs", [](json& r) { r["inputs"] = json::array(); }, "\"inputs\" is empty"},
        {"size no number", [](json& r) { r["inputs"][0]["size"] = "big"; }, "\"inputs/0/size\" is not"},
        {"no sha256", [](json& r) { r["inputs"][0].erase("sha256"); }, "no \"inputs/0/sha256\""},
        {"line no list", [](json& r) { r["command_line"] = "csv case.edf -o t.csv"; },
         "\"command_line\" is not"},
        {"line of numbers",
         [](json& r) {
             r["command_line"] = {1, 2};
         },
         "not a text"},
        {"empty line", [](json& r) { r["command_line"] = json::array(); }, "\"command_line\" is empty"},
        {"folder no text", [](json& r) { r["working_directory"] = 3; }, "\"working_directory\" is not"},
        {"no output", [](json& r) { r.erase("output"); }, "no \"output\""},
        {"output sha256 no hash", [](json& r) { r["output"]["sha256"] = 123; }, "\"output/sha256\" is not"},
        {"not an object", [](json& r) { r = json::array({1}); }, "not a JSON object"},
    };
    const fs::path record = dir / "t.csv.json", err = dir / "sub" / "stderr.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json changed = good;
        c.change(changed);
        write_json(record, changed);
        // The table is removed first, so a table found after the refusal would mean that the
        // recorded line ran.
        fs::remove(dir / "t.csv");
        const CliRun r = run_orvanta_cli({"remake", record.string()}, err);
        const std::string errors = read_file(err);
        EXPECT_EQ(r.exit_code, 1) << r.out << errors;
        EXPECT_TRUE(contains(errors, c.reason)) << errors;
        // This is part of the JSON library's own exception texts; finding it would mean that a bad
        // field slipped past the checks and surfaced as a raw exception.
        EXPECT_FALSE(contains(errors + r.out, "json.exception")) << errors;
        EXPECT_FALSE(contains(r.out, "the same bytes")) << r.out;
        EXPECT_FALSE(fs::exists(dir / "t.csv"));
        EXPECT_FALSE(fs::exists(dir / "other.csv"));
        EXPECT_FALSE(fs::exists(dir / "sub" / "t.csv"));
    }

    // Made, but not the recorded bytes: a code of its own.
    json differs = good;
    // A text of 64 hexadecimal digits has the form of a SHA-256, so the field check accepts it.
    // The table is made, and the comparison afterwards fails with exit code 3, while a refused
    // record gives 1. The new table stays in place with the right content.
    differs["output"]["sha256"] = std::string(64, '0');
    write_json(record, differs);
    CliRun r = run_orvanta_cli({"remake", record.string()}, err);
    EXPECT_EQ(r.exit_code, 3) << r.out << read_file(err);
    EXPECT_TRUE(contains(read_file(err), "its bytes differ")) << read_file(err);
    EXPECT_EQ(read_file(dir / "t.csv"), table);

    write_json(record, good);
    r = run_orvanta_cli({"remake", record.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "the same bytes as recorded")) << r.out;
}

// Colour only on a terminal that takes it: NO_COLOR (any non-empty value) and TERM=dumb
// turn it off.
TEST(CliTruth, ColourFollowsNoColorAndTermDumbOnATerminal)
{
    // script runs a command on a pseudo terminal. Through popen alone the program would write to a
    // pipe, and the cases that expect colour could not be tested.
    if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    TempDir dir;
    // The ending .txt is refused, which is a quick way to get an error line.
    const std::string command = shell_quoted(testpaths::cli_program().string()) + " csv " +
                                shell_quoted(kSample) + " -o " +
                                shell_quoted((dir / "x.txt").string());  // refused: an error line in red
    struct Case {
        std::string environment;
        bool coloured;
    };
    // The last case sets NO_COLOR to an empty value, which counts as not set, so colour stays on.
    for (const Case& c : {Case{"TERM=xterm", true}, Case{"TERM=xterm NO_COLOR=1", false},
                          Case{"TERM=dumb", false}, Case{"TERM=xterm NO_COLOR=", true}}) {
        SCOPED_TRACE(c.environment);
        // env first removes a NO_COLOR inherited from the machine running the tests, which would
        // otherwise turn off the colour expected with TERM=xterm alone.
        const std::string shell = "env -u NO_COLOR " + c.environment + " script -qec " +
                                  shell_quoted(command) + " /dev/null < /dev/null";
        std::string out;
        if (FILE* pipe = ::popen(shell.c_str(), "r")) {
            char buffer[4096];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
            ::pclose(pipe);
        }
        // The message is required first: without it, a run that printed nothing would pass as one
        // without colour.
        ASSERT_TRUE(contains(out, "Try '.csv' instead.")) << out;
        // Escape followed by a bracket begins a terminal control sequence, such as one that sets a
        // colour.
        EXPECT_EQ(contains(out, "\x1b["), c.coloured) << out;
    }
}

// --quiet prints errors and their causes only; without a terminal the progress is a
// few plain lines, never a bar redrawn with carriage returns.
TEST(CliTruth, QuietPrintsErrorsOnlyAndProgressOffATerminalIsAFewPlainLines)
{
    TempDir dir;
    const fs::path err = dir / "stderr.txt";
    // Without a file for standard error, `out` holds both streams, so an empty text means that
    // nothing was printed on either.
    CliRun r =
        run_orvanta_cli({"dsa", kSample, "-o", (dir / "x.png").string(), "--resolution", "360p", "--quiet"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(dir / "x.png"));

    r = run_orvanta_cli({"csv", (dir / "none.edf").string(), "-o", (dir / "x.csv").string(), "-q"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.out, "Error Opening file(s).")) << r.out;
    EXPECT_TRUE(contains(r.out, "No such file or directory")) << r.out;
    EXPECT_FALSE(contains(r.out, "Updated")) << r.out;

    // A start of 59.5 leaves 11 frames to draw, which keeps the animation short but still gives it
    // progress to report.
    const std::vector<std::string> gif = {"dsa",     kSample, "-o",           (dir / "x.gif").string(),
                                          "--start", "59.5",  "--resolution", "360p"};
    r = run_orvanta_cli(gif, err);
    ASSERT_EQ(r.exit_code, 0) << r.out << read_file(err);
    const std::string progress = read_file(err);
    EXPECT_FALSE(contains(progress, "\r")) << progress;
    EXPECT_TRUE(contains(progress, "Saving video: 100% (11 of 11 frames)\n")) << progress;
    size_t lines = 0;
    // Moving one character past each match finds the next one. The 11 frames must be reported in
    // at most six lines, so a line for each frame would fail.
    for (size_t at = 0; (at = progress.find("Saving video", at)) != std::string::npos; ++at) ++lines;
    EXPECT_LE(lines, 6u) << progress;
    EXPECT_TRUE(contains(r.out, "Complete")) << r.out;

    std::vector<std::string> quiet = gif;
    quiet.push_back("--quiet");
    r = run_orvanta_cli(quiet, err);
    EXPECT_EQ(r.exit_code, 0);
    // The two streams are joined so that a single comparison shows both to be empty.
    EXPECT_EQ(r.out + read_file(err), "");
}

// An input that cannot be opened is named with its cause, after the Part's line is kept.
TEST(CliTruth, AMissingInputIsNamedWithItsCause)
{
    TempDir dir;
    const fs::path err = dir / "stderr.txt";
    const std::string missing = (dir / "none.edf").string();
    // The missing file is tried alone, after a good file, and with a command that writes an
    // output. In the second case the message must name the missing file and not the good one
    // before it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", missing}, std::vector<std::string>{"info", kSample, missing},
          std::vector<std::string>{"dsa", missing, "-o", (dir / "x.png").string()}}) {
        const CliRun r = run_orvanta_cli(args, err);
        const std::string errors = read_file(err);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(contains(errors, "Error Opening file(s). No such files or invalid data format."))
            << errors;
        EXPECT_TRUE(
            contains(errors, "Unable to load file: " + missing + "\nReason: No such file or directory"))
            << errors;
    }
}

TEST(CliTruth, ACommandTypoSuggestsTheNearestCommand)
{
    struct Case {
        std::string typed, suggested;
    };
    // The typing errors are of different kinds: a letter too many, a letter missing, two letters
    // swapped and a wrong capital. Exit code 2 marks a wrong command line, unlike the 1 of a run
    // that failed.
    for (const Case& c :
         {Case{"dsaa", "dsa"}, Case{"trend", "trends"}, Case{"remkae", "remake"},
          Case{"annotation", "annotations"}, Case{"spectogram", "spectrogram"}, Case{"Info", "info"}}) {
        const CliRun r = run_orvanta_cli({c.typed, kSample});
        EXPECT_EQ(r.exit_code, 2) << c.typed;
        EXPECT_TRUE(contains(r.out, "Did you mean '" + c.suggested + "'?")) << r.out;
    }
    // A word far from all commands gets no guess, just the pointer to --help.
    const CliRun far = run_orvanta_cli({"xyzzyplugh"});
    EXPECT_EQ(far.exit_code, 2);
    EXPECT_FALSE(contains(far.out, "Did you mean")) << far.out;
    EXPECT_TRUE(contains(far.out, "--help")) << far.out;
}

// An annotation text's control bytes reach the terminal as visible escapes.
TEST(CliTruth, InfoShowsControlBytesOfAnnotationTextsVisibly)
{
    const fs::path shared = testpaths::shared_edf_dir() / "eegmmidb_S001R04.edf";
    if (!fs::exists(shared)) GTEST_SKIP() << "no shared EDF files";
    TempDir dir;
    std::string bytes = read_file(shared);
    // In EDF+ the byte 0x14 ends an annotation's text, so including it finds the annotation and
    // not some other "T0" in the file.
    const size_t at = bytes.find("T0\x14");
    ASSERT_NE(at, std::string::npos);
    // Two bytes replace two bytes, so the file's length and the position of all that follows stay
    // the same and the file still loads.
    bytes.replace(at, 2, "\x1b\x07");
    write_bytes(dir / "escaped.edf", bytes);
    const CliRun r = run_orvanta_cli({"info", (dir / "escaped.edf").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "for 4.200 s  \\x1b\\x07\n")) << r.out;
    // The escaped form alone is not enough: the raw bytes must be gone too, or the terminal would
    // still act on them.
    EXPECT_FALSE(contains(r.out, "\x1b")) << r.out;
    EXPECT_FALSE(contains(r.out, "\x07")) << r.out;
}

// The record's settings and request come from the requests' tables: every option
// reaches it, "Show Annotations" included.
TEST(CliTruth, TheRecordHoldsEveryOptionOfTheRequest)
{
    TempDir dir;
    // Both values are tried, so a record that held a fixed value for the option would fail one of
    // the rounds.
    for (const bool annotations : {true, false}) {
        SCOPED_TRACE(annotations);
        const fs::path png = dir / "a.png";
        std::vector<std::string> args = {"dsa",  kSample,    "-o",          png.string(), "--resolution",
                                         "360p", "--record", "--tick-size", "11"};
        if (annotations) args.push_back("--annotations");
        const CliRun r = run_orvanta_cli(args);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The fields are read with at(), which throws for a missing key, so an option that never
        // reached the record fails the test.
        const json record = json::parse(read_file(png.string() + ".json"));
        EXPECT_EQ(record.at("settings").at("panels").at("annotations"), annotations) << record.dump(2);
        EXPECT_EQ(record.at("request").at("show_annotations"), annotations);
        // The request keeps the size as the text that was typed, "11", while the settings hold the
        // number 11 that was used.
        EXPECT_EQ(record.at("request").at("tick_font_size"), "11");
        EXPECT_EQ(record.at("settings").at("tick_size_pt"), 11);
        EXPECT_EQ(record.at("request").at("command"), "dsa");
    }
    const fs::path stl = dir / "t.stl";
    const CliRun r = run_orvanta_cli({"spectrogram", kSample, "-o", stl.string(), "--record", "--smoothing",
                                      "1", "--solid", "--estimate", "multitaper"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const json record = json::parse(read_file(stl.string() + ".json"));
    EXPECT_EQ(record.at("request").at("smoothing_radius"), "1");
    EXPECT_EQ(record.at("request").at("closed_solid"), true);
    // No elevation was given on the command line, so the record holds defaults as well as the
    // options that were typed.
    EXPECT_EQ(record.at("request").at("start_view").at("elevation"), "45");
    EXPECT_EQ(record.at("request").at("spectral_estimate"), "Multitaper");
    EXPECT_EQ(record.at("settings").at("spectral_estimate").at("estimator"), "multitaper");
}

// A scale no amplifier records is refused at load with its bound, so that no table,
// trend or image holds inf, nan or -2000 dB for it.
TEST(CliTruth, AScaleNoAmplifierRecordsIsRefusedBeforeAnyOutput)
{
    TempDir dir;
    // The file is sound at first, with four channels that carry a square wave of +50 and -50, 32
    // samples each. Each case then damages a fresh copy of its bytes, so the changed scale is the
    // only difference.
    EDFFileSpec fixture_file;
    fixture_file.records = 30;
    for (const char* label : {"Fp1", "Fp2", "F7", "F8"})
        fixture_file.channels.push_back(
            {label, 256, [](long long i) { return 50.0 * ((i % 64) < 32 ? 1 : -1); }});
    write_edf(dir / "good.edf", fixture_file);
    const std::string good = read_file(dir / "good.edf");
    struct Case {
        std::string name, physical_min, physical_max;
    };
    const fs::path err = dir / "stderr.txt";
    // The two scales fail in opposite directions. Squared for a power, values near 1e308 overflow
    // a double to infinity and values near 1e-300 underflow to zero.
    for (const Case& c :
         {Case{"maximum 1e308", "-3200", "1e308"}, Case{"range 0 to 1e-300", "0", "1e-300"}}) {
        std::string bytes = good;
        // In an EDF signal header the label, transducer and unit take 16 + 80 + 8 = 104 bytes. The
        // physical minimum therefore starts at 104 and the maximum at 112, 8 characters each. The
        // 0 selects the first signal; the other three keep a good scale, and one bad signal is
        // enough for the refusal.
        set_signal_field(bytes, 104, 8, 0, c.physical_min);
        set_signal_field(bytes, 112, 8, 0, c.physical_max);
        write_bytes(dir / "scaled.edf", bytes);
        // Table, trends and image are all tried with the same file, because none of the three may
        // write anything for it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"csv", (dir / "scaled.edf").string(), "-o", (dir / "t.csv").string(),
                                       "--slow-time", "0.25", "--start", "0.25"},
              std::vector<std::string>{"trends", (dir / "scaled.edf").string(), "-o",
                                       (dir / "t.csv").string()},
              std::vector<std::string>{"dsa", (dir / "scaled.edf").string(), "-o", (dir / "t.png").string(),
                                       "--slow-time", "0.25", "--start", "0.25", "--resolution", "360p"}}) {
            SCOPED_TRACE(c.name + " " + args[0]);
            const CliRun r = run_orvanta_cli(args, err);
            EXPECT_EQ(r.exit_code, 1) << r.out << read_file(err);
            EXPECT_TRUE(contains(read_file(err), "is outside anything an amplifier records"))
                << read_file(err);
            EXPECT_FALSE(fs::exists(dir / "t.csv"));
            EXPECT_FALSE(fs::exists(dir / "t.png"));
        }
    }
}
