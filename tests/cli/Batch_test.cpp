// orvanta-cli batch on this machine: the manifest's checks, the same bytes as the
// single commands, the summary, resuming, a stop by SIGINT, and the Slurm scripts
// run by a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/support/BatchCases.h"
#include "cli/support/RunCli.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Equal channels count as grey, so black and white pass as well; the contact sheet test therefore
// also asks for brightness.
bool is_grey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }
}  // namespace

TEST(Batch, BadRowsAreAllListedAndNothingRuns)
{
    TempDir dir;
    BatchCases cases(dir.path());
    // Row numbers in the messages count the header as row 1, so the first case is row 2 and the
    // repeated "fine" is row 6. Each row after the first good one breaks a single rule, which ties
    // each message to its cause.
    std::ofstream(dir / "bad.csv") << "case,files,start,channel\n"
                                      "fine,edf/c1.edf,,\n"
                                      ",edf/c1.edf,,\n"
                                      "../up,edf/c1.edf,,\n"
                                      "a/b,edf/c1.edf,,\n"
                                      "fine,edf/c2.edf,,\n"
                                      "nofiles,,,\n"
                                      "nomatch,edf/none*.edf,,\n"
                                      "channel,edf/c1.edf,,X9\n"
                                      "start,edf/c1.edf,soon,\n"
                                      "summary.csv,edf/c1.edf,,\n";
    const CliRun run = run_orvanta_cli(batch_args(dir / "bad.csv", dir / "out"));
    EXPECT_EQ(run.exit_code, 2) << run.out;
    for (const char* expected :
         {"row 3 (case \"\")", "row 4 (case \"../up\")", "row 5 (case \"a/b\")",
          "row 6 (case \"fine\"): the case \"fine\" is named twice", "row 7 (case \"nofiles\"): no files",
          "row 8 (case \"nomatch\"): no file matches \"edf/none*.edf\"",
          "row 9 (case \"channel\"): unknown channel", "row 10 (case \"start\"): the start",
          "row 11 (case \"summary.csv\")"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    // Row 2 is the good one and must not be listed, but it does not run either: one bad row
    // refuses the whole manifest before the output folder is made.
    EXPECT_EQ(run.out.find("row 2 "), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "out"));

    // Options the single commands refuse are refused the same way, before any case runs.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--min-db", "low"},
                                                {"--outputs", "png,movie"},
                                                {"--resolution", "tiny"},
                                                {"--slurm", "--partition", "a b"}}) {
        // The manifest is one that can run, so exit code 2 comes from the added option. A case
        // that fails while running would give 1 instead.
        const CliRun refused = run_orvanta_cli(batch_args(cases.manifest, dir / "out", bad));
        EXPECT_EQ(refused.exit_code, 2) << bad[0] << "\n" << refused.out;
        EXPECT_FALSE(fs::exists(dir / "out")) << bad[0];
    }
}

TEST(Batch, AFolderOfCaseFoldersIsAManifestToo)
{
    TempDir dir;
    BatchCases cases(dir / "flat");
    // The brackets would be a character class if the folder's path were read as a file pattern, so
    // the name shows that it is taken literally.
    const fs::path archive = dir / "archive [2026]";
    fs::create_directories(archive / "p1");
    fs::create_directories(archive / "p2");
    fs::create_directories(archive / "notes");
    fs::copy_file(cases.folder / "edf" / "c1.edf", archive / "p1" / "a.edf");
    // The two parts share a folder and so become one case. Their endings differ in letter case,
    // which must not keep the first one from being found.
    fs::copy_file(cases.folder / "edf" / "c4_part1.edf", archive / "p2" / "part1.EDF");
    fs::copy_file(cases.folder / "edf" / "c4_part2.edf", archive / "p2" / "part2.edf");
    // The output folder inside the archive is no case of it.
    const fs::path out = archive / "out";
    // The folder "notes" holds no recording, and that alone refuses the whole archive. It is
    // removed below before the same archive is run for real.
    const CliRun refused = run_orvanta_cli(batch_args(archive, out));
    EXPECT_EQ(refused.exit_code, 2) << refused.out;
    EXPECT_NE(refused.out.find("folder \"notes\": no .edf or .bdf file in it"), std::string::npos)
        << refused.out;

    fs::remove(archive / "notes");
    // The arguments are kept because the second run must repeat them exactly for the finished
    // cases to be skipped.
    const std::vector<std::string> tables{"batch", archive.string(), "-o", out.string(), "--outputs",
                                          "csv",   "--slow-time",    "2",  "--start",    "2.5"};
    const CliRun run = run_orvanta_cli(tables);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const auto lines = summary_lines(out);
    // One header line and one line for each of p1 and p2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("p1,p1/a.edf,180.0,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("p2,p2/part1.EDF;p2/part2.edf,180.0,", 0), 0u) << lines[2];
    // The output folder now exists inside the archive, so this run shows both that it is not taken
    // for a case without recordings, which would give exit code 2, and that finished cases are
    // skipped.
    EXPECT_EQ(run_orvanta_cli(tables).exit_code, 0);
    EXPECT_NE(row_of(summary_lines(out), "p2").find(",skipped,"), std::string::npos);

    // Each case on its own colour range: the summary says so instead of one range.
    const fs::path own = dir / "own range";
    const CliRun autos = run_orvanta_cli({"batch", archive.string(), "-o", own.string(), "--outputs", "png",
                                          "--slow-time", "2", "--start", "2.5", "--db-range", "auto"});
    ASSERT_EQ(autos.exit_code, 0) << autos.out;
    EXPECT_NE(row_of(summary_lines(own), "p1").find(",done,,auto per case,"), std::string::npos)
        << row_of(summary_lines(own), "p1");
}

// Built once: the six cases run on three workers, then their single commands.
class BatchRun : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the tests share one output
    // folder and see each other's changes to it. The exit code is not checked here: the damaged
    // case c3 makes it 1, and the first test asserts that.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        cases = new BatchCases(dir->path() / "in");
        first = new CliRun(run_orvanta_cli(batch_args(cases->manifest, outdir(), {"--jobs", "3"})));
    }
    // The folder goes last because the cases were built inside it.
    static void TearDownTestSuite()
    {
        delete first;
        delete cases;
        delete dir;
    }
    static fs::path outdir() { return dir->path() / "out"; }

    static TempDir* dir;
    static BatchCases* cases;
    static CliRun* first;
};
// Static members that are not inline need a definition outside the class. They are pointers so
// that the folder and the batch run are made in SetUpTestSuite and not when the test program
// starts.
TempDir* BatchRun::dir = nullptr;
BatchCases* BatchRun::cases = nullptr;
CliRun* BatchRun::first = nullptr;

TEST_F(BatchRun, EachCaseHasTheSingleCommandsBytesAndADamagedCaseFailsAlone)
{
    EXPECT_EQ(first->exit_code, 1) << first->out;
    EXPECT_NE(first->out.find("Cases: 5 done, 0 skipped, 1 failed."), std::string::npos) << first->out;
    EXPECT_NE(first->out.find("Error: c3: "), std::string::npos) << first->out;

    const fs::path in = cases->folder / "edf";
    // c3 is left out because it is damaged and has no output to compare. c4 is one case of two
    // files, which the single commands take as two inputs in the same order.
    const std::map<std::string, std::vector<std::string>> files = {
        {"c1", {(in / "c1.edf").string()}},
        {"c2", {(in / "c2.edf").string()}},
        {"c4", {(in / "c4_part1.edf").string(), (in / "c4_part2.edf").string()}},
        {"c5", {(in / "c5.edf").string()}},
        {"c6", {(in / "c6.edf").string()}}};
    // Five cases with three commands each make 15 single runs. Their options must repeat what the
    // batch used for the case, or the bytes would differ: c5 reads channel R1 from start 2, the
    // others L1 from 2.5.
    for (const auto& [name, inputs] : files) {
        for (const auto& [command, file] : std::vector<std::pair<std::string, std::string>>{
                 {"dsa", "dsa.png"}, {"csv", "dsa.csv"}, {"trends", "trends.csv"}}) {
            std::vector<std::string> args{command};
            args.insert(args.end(), inputs.begin(), inputs.end());
            const fs::path single = dir->path() / (name + "_" + file);
            for (const auto& a :
                 std::vector<std::string>{"-o", single.string(), "--channel", name == "c5" ? "R1" : "L1"})
                args.push_back(a);
            // The trends command is run without the slow time and start that the other two get.
            if (command != "trends")
                for (const auto& a :
                     std::vector<std::string>{"--slow-time", "2", "--start", name == "c5" ? "2" : "2.5"})
                    args.push_back(a);
            ASSERT_EQ(run_orvanta_cli(args).exit_code, 0) << name << " " << command;
            // The single file has another name and folder than the batch's file, so equal bytes
            // also show that the output does not depend on where it is written.
            EXPECT_EQ(file_bytes(single), file_bytes(outdir() / name / file)) << name << "/" << file;
            EXPECT_TRUE(fs::exists(outdir() / name / (file + ".json"))) << name << "/" << file;
        }
    }
    EXPECT_FALSE(fs::exists(outdir() / "c3" / "dsa.png"));
}

TEST_F(BatchRun, TheSummaryHasOneRowPerCaseInManifestOrder)
{
    const auto lines = summary_lines(outdir());
    // A header and six cases; the failed c3 keeps its row too.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(
        lines[0].rfind("case,files,duration (s),sample rate (Hz),channel,label,loader warnings,status,reason,"
                       "dB range,SEF95 median (Hz),Delta median (fraction)",
                       0),
        0u)
        << lines[0];
    // Three workers may finish the cases in any order, but the rows must follow the manifest.
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(lines[c].rfind("c" + std::to_string(c) + ",", 0), 0u) << lines[c];
    // The two commas after "done" enclose the reason column, which is empty for a case that
    // worked.
    EXPECT_EQ(row_of(lines, "c1").rfind("c1,edf/c1.edf,180.0,128.0,L1,L1,0,done,,-40 to 5,", 0), 0u)
        << row_of(lines, "c1");
    EXPECT_NE(row_of(lines, "c1").find(",c1/dsa.png;c1/dsa.csv;c1/trends.csv"), std::string::npos);
    // The loader notes something of the two parts' headers (the same start clock): one warning.
    EXPECT_EQ(row_of(lines, "c4").rfind("c4,edf/c4_part1.edf;edf/c4_part2.edf,180.0,128.0,L1,L1,1,done,", 0),
              0u)
        << row_of(lines, "c4");
    EXPECT_EQ(row_of(lines, "c5").rfind("c5,edf/c5.edf,180.0,128.0,R1,R1,0,done,", 0), 0u)
        << row_of(lines, "c5");
    const std::string c3 = row_of(lines, "c3");
    EXPECT_NE(c3.find(",failed,"), std::string::npos) << c3;
    EXPECT_NE(c3.find("c3.edf"), std::string::npos) << c3;
    // The trend medians: c1's SEF95 lies near its tones (4 and 18 Hz), its fractions add up to one.
    const std::string c1 = row_of(lines, "c1");
    // Splitting at each comma is enough here because c1's row has no comma inside a field. By the
    // header, index 9 is the dB range, 10 the SEF95 median, 11 to 15 the five band fractions and
    // 16 the BSR mean; the list of outputs follows at 17.
    std::vector<std::string> fields;
    std::stringstream split(c1);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    ASSERT_GE(fields.size(), 18u) << c1;
    const double sef95 = std::stod(fields[10]);
    EXPECT_GT(sef95, 15.0);
    EXPECT_LT(sef95, 20.0);
    double fractions = 0;
    for (int b = 11; b < 16; ++b) fractions += std::stod(fields[b]);
    // The fractions of one epoch add up to one, but each column is a median taken for its band
    // alone, and such medians need not add up exactly. The tolerance leaves room for that and for
    // rounding.
    EXPECT_NEAR(fractions, 1.0, 0.05);
    EXPECT_FALSE(fields[16].empty());  // the BSR mean
}

TEST_F(BatchRun, TheContactSheetShowsEveryCaseWithOneScale)
{
    const QImage sheet(QString::fromStdString((outdir() / "contact_sheet.png").string()));
    ASSERT_FALSE(sheet.isNull());
    // Six tiles of 256 x 144 in one row after a 16 px margin, 12 px apart, below a 36 px
    // title; the damaged case's is a grey box with its note.
    const int top = 16 + 36;
    for (int i = 0; i < 6; ++i) {
        // Tiles repeat every 268 px, their width of 256 plus the gap of 12, and 128 px more reach
        // the middle of a tile. For i = 2 that is x = 16 + 536 + 128 = 680, at y = 52 + 20 = 72.
        const QRgb inside = sheet.pixel(16 + i * 268 + 128, top + 20);
        // Index 2 is c3, the third row of the manifest.
        if (i == 2)
            EXPECT_TRUE(is_grey(inside) && qRed(inside) > 200) << "the damaged case's tile";
        else
            EXPECT_FALSE(is_grey(inside)) << "tile " << i;
    }
    // One colour bar beside them: dark red at the top, dark blue at the bottom.
    const int bar_x = 16 + 6 * 256 + 5 * 12 + 24 + 11;
    // bar_x works out to 1647: the last tile ends at 16 + 1536 + 60 = 1612, and 35 px more lie
    // inside the bar. The bar is as high as a tile, and both samples stay 4 px within its ends.
    const QRgb bar_top = sheet.pixel(bar_x, top + 4), bar_bottom = sheet.pixel(bar_x, top + 144 - 4);
    EXPECT_TRUE(qRed(bar_top) > 100 && qGreen(bar_top) < 20 && qBlue(bar_top) < 20) << std::hex << bar_top;
    EXPECT_TRUE(qBlue(bar_bottom) > 100 && qRed(bar_bottom) < 20 && qGreen(bar_bottom) < 20)
        << std::hex << bar_bottom;
    // A PDF file starts with these four characters.
    EXPECT_EQ(file_bytes(outdir() / "contact_sheet.pdf").rfind("%PDF", 0), 0u);
}

TEST_F(BatchRun, ARunAgainSkipsWhatIsDoneAndRedoesWhatChanged)
{
    const fs::path record = outdir() / "c2" / "dsa.png.json";
    // Time and bytes are both kept: a record written again with the same content would pass a
    // comparison of bytes but not of times.
    const auto made = fs::last_write_time(record);
    const std::string bytes = file_bytes(record);

    // The same arguments again: the five finished cases are skipped, while c3 has no finished
    // result, so it is tried and fails once more. That keeps the exit code at 1.
    const CliRun again = run_orvanta_cli(batch_args(cases->manifest, outdir(), {"--jobs", "3"}));
    EXPECT_EQ(again.exit_code, 1) << again.out;
    EXPECT_NE(again.out.find("Cases: 0 done, 5 skipped, 1 failed."), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(record), made);
    EXPECT_EQ(file_bytes(record), bytes);
    EXPECT_NE(row_of(summary_lines(outdir()), "c2").find(",skipped,"), std::string::npos);

    // c6's input changes (same size, other bytes); c1's output is damaged: both are made again.
    std::string edf = file_bytes(cases->folder / "edf" / "c6.edf");
    // Flipping one bit of the last byte leaves the file's size as it was, so a check of the size
    // alone would miss the change.
    edf[edf.size() - 1] ^= 0x01;
    write_bytes(cases->folder / "edf" / "c6.edf", edf);
    write_bytes(outdir() / "c1" / "dsa.csv", "damaged");
    const CliRun changed = run_orvanta_cli(batch_args(cases->manifest, outdir(), {"--jobs", "3", "--quiet"}));
    // Done are c6, for its input, and c1, for its damaged table; c2, c4 and c5 are skipped.
    EXPECT_NE(changed.out.find("Cases: 2 done, 3 skipped, 1 failed."), std::string::npos) << changed.out;
    EXPECT_EQ(changed.out.find("Cases:  "), std::string::npos) << "no bar with --quiet";
    EXPECT_NE(row_of(summary_lines(outdir()), "c6").find(",done,"), std::string::npos);
    EXPECT_NE(file_bytes(outdir() / "c1" / "dsa.csv"), "damaged");

    const CliRun forced = run_orvanta_cli(batch_args(cases->manifest, outdir(), {"--force", "--quiet"}));
    EXPECT_NE(forced.out.find("Cases: 5 done, 0 skipped, 1 failed."), std::string::npos) << forced.out;
    // Nothing of c2 changed, so the new time of its record shows that --force made it again.
    EXPECT_NE(fs::last_write_time(record), made);
}

TEST(Batch, SigintLeavesFinishedCasesWholeAndARunAgainMakesOnlyTheRest)
{
    TempDir dir;
    std::string csv = "case,files\n";
    // There must be enough cases for some to be unfinished when two are done and the signal
    // arrives. The checks on the number of records below fail if that did not happen.
    const int count = 12;
    for (int c = 0; c < count; ++c)
        csv += "s" + std::to_string(c) + "," + testpaths::sample_file().string() + "\n";
    std::ofstream(dir / "cases.csv") << csv;
    const fs::path out = dir / "out";
    const std::vector<std::string> args{"batch",     (dir / "cases.csv").string(),
                                        "-o",        out.string(),
                                        "--outputs", "png,csv,trends",
                                        "--jobs",    "2",
                                        "--quiet"};

    const std::string program = testpaths::cli_program().string();
    // The program replaces the forked child directly, without a shell in between, so pid is the
    // batch itself: the signal reaches it, and waitpid reports how it ended.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Both output streams are dropped. If execv fails it returns, and _exit ends the child at
        // once without running the test program's own exit handlers.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // A case counts as finished once its case.json exists. The checks after the stop hold the
    // batch to that: a folder with this file must have all three outputs.
    auto finished = [&] {
        int n = 0;
        for (int c = 0; c < count; ++c) n += fs::exists(out / ("s" + std::to_string(c)) / "case.json");
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    // waitpid with WNOHANG gives 0 while the child runs. The loop therefore ends when two cases
    // are finished, when the time is up, or when the batch ends by itself.
    while (finished() < 2 && std::chrono::steady_clock::now() < deadline &&
           ::waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
    const auto stop_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < stop_deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Once the loop above has collected the child, a further waitpid gives -1 and not 0, so this
    // branch is taken only for a batch that still runs. It is then killed and collected before the
    // test fails, so that no process stays behind.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the batch did not stop on SIGINT";
    }
    // The batch must die of the signal itself. An ordinary exit with a code such as 130 would not
    // satisfy WIFSIGNALED.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // The stopped run leaves no summary, so a partial one cannot pass for a complete one.
    EXPECT_FALSE(fs::exists(out / "summary.csv"));

    std::map<std::string, std::string> records;  // the finished cases' records, as they were
    // Two states are allowed for a case: finished, with case.json and all three outputs, or
    // unfinished, with no folder or an empty one. Whatever else is found in a folder is a
    // leftover.
    for (int c = 0; c < count; ++c) {
        const fs::path d = out / ("s" + std::to_string(c));
        if (fs::exists(d / "case.json")) {
            for (const char* f : {"dsa.png", "dsa.csv", "trends.csv"})
                EXPECT_TRUE(fs::exists(d / f)) << d / f;
            records[d.filename().string()] = file_bytes(d / "dsa.png.json");
        } else if (fs::exists(d)) {
            for (const auto& entry : fs::directory_iterator(d))
                ADD_FAILURE() << "left behind: " << entry.path();
        }
    }
    // At least two cases finished and at least one did not; otherwise the resumed run below would
    // not show both skipping and making.
    ASSERT_GE(records.size(), 2u);
    ASSERT_LT(records.size(), size_t(count)) << "every case finished before the signal";

    const CliRun again = run_orvanta_cli(args);
    EXPECT_EQ(again.exit_code, 0) << again.out;
    const auto lines = summary_lines(out);
    for (int c = 0; c < count; ++c) {
        const std::string name = "s" + std::to_string(c);
        const bool was_finished = records.count(name) > 0;
        // The first run's finished cases are skipped and the rest are made now, so both kinds end
        // up in one complete summary.
        EXPECT_NE(row_of(lines, name).find(was_finished ? ",skipped," : ",done,"), std::string::npos)
            << row_of(lines, name);
        if (was_finished) {
            // An unchanged record shows that the finished case was left alone and not just made
            // again.
            EXPECT_EQ(file_bytes(out / name / "dsa.png.json"), records[name]) << name;
        }
    }
}

TEST(Batch, SlurmScriptsKeepOddPathsWholeAndRunUnderAPlainShell)
{
    TempDir dir;
    // Unquoted, a shell would split this name at its spaces, expand $HOME, run `true` and treat
    // [1]* as a pattern. The double and single quotes in it also break simple quoting with either
    // kind.
    const fs::path odd = dir / "my \"cases\" $HOME 'x' `true` [1]*";
    BatchCases cases(odd / "in");
    const fs::path out = odd / "out dir";
    // With --script-only the scripts are written and nothing is submitted, so this succeeds on a
    // machine without Slurm.
    const CliRun written =
        run_orvanta_cli(batch_args(cases.manifest, out,
                                   {"--slurm", "--script-only", "--partition", "debug", "--time", "0:10:00",
                                    "--mem", "1G", "--cpus-per-task", "1", "--max-parallel", "2"}));
    ASSERT_EQ(written.exit_code, 0) << written.out;
    const std::string script = file_bytes(out / "slurm" / "cases.sbatch");
    // Array indices count from zero, so six cases are 0-5, and %2 is the --max-parallel limit on
    // tasks that run at once.
    for (const char* line : {"#SBATCH --array=0-5%2\n", "#SBATCH --partition=debug\n",
                             "#SBATCH --time=0:10:00\n", "#SBATCH --mem=1G\n", "#SBATCH --cpus-per-task=1\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << script;
    // With afterany the gather job starts once the tasks have ended, whether or not they
    // succeeded, so failed cases still reach the summary.
    EXPECT_NE(file_bytes(out / "slurm" / "submit.sh").find("--dependency=afterany:"), std::string::npos);

    // The task script as Slurm would run it, for two of the array's tasks, then the gather script.
    for (const char* task : {"0", "3"}) {
        // Slurm would set the task number in the environment; here it is set by hand. Tasks 0 and
        // 3 are the first and fourth manifest rows, c1 and c4.
        const std::string command = "SLURM_ARRAY_TASK_ID=" + std::string(task) + " sh " +
                                    shell_quoted((out / "slurm" / "cases.sbatch").string()) +
                                    " >/dev/null 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << task;
    }
    EXPECT_TRUE(fs::exists(out / "c1" / "dsa.png"));
    EXPECT_TRUE(fs::exists(out / "c4" / "trends.csv"));
    const std::string gather =
        "sh " + shell_quoted((out / "slurm" / "gather.sbatch").string()) + " >/dev/null 2>&1";
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. It is 1
    // because c2, c3, c5 and c6 have no result, yet the summary is still written.
    EXPECT_EQ(WEXITSTATUS(std::system(gather.c_str())), 1) << "four cases never ran";
    const auto lines = summary_lines(out);
    EXPECT_NE(row_of(lines, "c1").find(",done,"), std::string::npos) << row_of(lines, "c1");
    EXPECT_NE(row_of(lines, "c2").find(",failed,unfinished"), std::string::npos) << row_of(lines, "c2");

    // Without Slurm: the error names sbatch, and nothing is submitted.
    const std::string no_slurm = "env PATH=/nonexistent " + shell_quoted(testpaths::cli_program().string());
    // The PATH set by env hides sbatch even on a machine that has Slurm. The program itself is
    // still found because it is named by its path.
    std::string command = no_slurm;
    for (const auto& a : batch_args(cases.manifest, dir / "plain", {"--slurm"}))
        command += " " + shell_quoted(a);
    // popen reads standard output only, so standard error, where the message may go, is joined to
    // it.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string said;
    char buf[512];
    // The pipe is read to its end before pclose, so the program cannot block on a full pipe or
    // lose its reader while it still writes.
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) said.append(buf, got);
    EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 1) << said;
    EXPECT_NE(said.find("sbatch, which is not on the executable search path"), std::string::npos) << said;
}
