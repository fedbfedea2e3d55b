// orvanta-cli in a folder that others share: runs at once in one working directory,
// a signal in the middle of the mux, a link planted at the record's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/support/RunCli.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

// Runs the command-line program as a separate process and judges it by its exit status and by what
// is left in its folders. The sound tests build a four-channel recording, start runs with
// spawn_cli and collect them with waitpid, which lets several overlap or one be signalled midway.
// Sound tracks are compared by the MD5 of their decoded audio, and folders by their full listing.
// The tests that need ffmpeg are skipped when it is not on PATH, while the link test uses the
// simpler run_orvanta_cli.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Returns the first executable match in PATH order, or an empty string, which the tests take as
// the reason to skip.
std::string find_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The bound is inclusive so that an empty last entry still gets its turn. For "/a:/b", of
    // length 5, the entries are cut at 0 to 2 and 3 to 5; then at becomes 6 and the loop ends.
    for (std::size_t at = 0; at <= dirs.size();) {
        // The last entry has no colon after it, so find gives npos and min brings that down to the
        // end of the string.
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        at = end + 1;
    }
    return {};
}

// orvanta-cli started in `cwd` with `path_first` ahead on PATH, its output to /dev/null.
pid_t spawn_cli(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& path_first = {})
{
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must outlive the spawn call. The same goes for env_text and envp, and both pointer lists
    // need their closing null.
    std::vector<std::string> all{testpaths::cli_program().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The inherited PATH is left out of the copy and a single new one is added below, so the child
    // never sees two. With path_first "/t/bin" and PATH "/usr/bin" the result is
    // "PATH=/t/bin:/usr/bin".
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PATH=", 0) != 0) env_text.emplace_back(*e);
    const char* path = std::getenv("PATH");
    env_text.push_back("PATH=" + (path_first.empty() ? "" : path_first.string() + ":") + (path ? path : ""));
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    // These actions take effect in the child only, so the test process keeps its own working
    // directory and output streams.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn takes the program's path as given and does not search PATH, so path_first
    // affects only what the child itself looks up there.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Folds both ways of ending into one number: the exit code, or 128 plus the signal, so SIGTERM
// (15) gives 143. A failed wait gives -1, and 0 means a normal exit with code 0.
int wait_exit(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Hidden files are included, which makes a leftover temporary file show up.
std::vector<std::string> listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The decoded sound track's MD5, as ffmpeg computes it; empty when there is none.
std::string audio_md5(const std::string& ffmpeg, const fs::path& video)
{
    // The map option picks the first audio stream, and the digest is taken over decoded samples,
    // so differences in the container do not count. Without such a stream nothing reaches stdout
    // and the result is empty.
    const std::string command = shell_quoted(ffmpeg) + " -v error -i " + shell_quoted(video.string()) +
                                " -map 0:a:0 -f md5 - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = got ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Three minutes at 256 Hz, each channel a tone of its own, so each track differs.
fs::path four_tone_recording(const fs::path& dir)
{
    EDFFileSpec fixture_file;
    fixture_file.records = 180;
    for (const auto& [label, hz] :
         std::vector<std::pair<std::string, double>>{{"L1", 3.0}, {"L2", 7.0}, {"R1", 11.0}, {"R2", 17.0}}) {
        EDFSignalSpec s;
        s.label = label;
        // hz is captured by value because write_edf calls the function after the loop variable is
        // gone. The frequency also serves as an offset: L1 swings between -37 and 43 and completes
        // 3 cycles in 256 samples.
        s.value = [hz](long long i) { return 40.0 * std::sin(2 * M_PI * hz * double(i) / 256.0) + hz; };
        fixture_file.channels.push_back(s);
    }
    const fs::path file = dir / "tones.edf";
    write_edf(file, fixture_file);
    return file;
}

const char* const kChannels[] = {"L1", "L2", "R1", "R2"};

// The runs differ only in recording, output path and channel, so a difference between two sound
// tracks of one recording comes from the channel.
std::vector<std::string> sound_run(const fs::path& edf, const fs::path& out, const char* channel)
{
    return {"dsa",          edf.string(), "-o",        out.string(), "--start", "2",
            "--resolution", "360p",       "--channel", channel,      "--sound"};
}

}  // namespace

// Each channel is first run alone to get a reference digest, then all four run together in one
// working directory and must reproduce those digests.
TEST(HostileFolder, FourSoundRunsAtOnceInOneFolderEachKeepTheirOwnTrack)
{
    const std::string ffmpeg = find_on_path("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is needed on PATH";
    TempDir dir;
    const fs::path edf = four_tone_recording(dir.path());
    fs::create_directory(dir / "solo");
    fs::create_directory(dir / "shared");

    std::map<std::string, std::string> solo;
    for (const char* channel : kChannels) {
        const fs::path out = dir / "solo" / (std::string(channel) + ".mp4");
        ASSERT_EQ(wait_exit(spawn_cli(sound_run(edf, out, channel), dir / "solo")), 0) << channel;
        solo[channel] = audio_md5(ffmpeg, out);
        ASSERT_FALSE(solo[channel].empty()) << channel;
    }
    ASSERT_NE(solo["L1"], solo["R2"]) << "the tracks must differ for the test to show a mix-up";

    std::vector<pid_t> runs;
    // All four are started before the first is waited for; waiting inside this loop would run them
    // one after another and test no overlap.
    for (const char* channel : kChannels)
        runs.push_back(spawn_cli(sound_run(edf, dir / "shared" / (std::string(channel) + ".mp4"), channel),
                                 dir / "shared"));
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(wait_exit(runs[i]), 0) << kChannels[i];
    for (const char* channel : kChannels)
        EXPECT_EQ(audio_md5(ffmpeg, dir / "shared" / (std::string(channel) + ".mp4")), solo[channel])
            << channel;
    // The exact listing also rules out working files left beside the four videos.
    EXPECT_EQ(listing(dir / "shared"), (std::vector<std::string>{"L1.mp4", "L2.mp4", "R1.mp4", "R2.mp4"}));
}

// Puts a wrapper script named ffmpeg ahead on PATH, waits for its mark file, signals the program
// and then inspects both the output and the working folder.
TEST(HostileFolder, SignalDuringTheMuxLeavesNothingAndNothingIsWrittenAfterwards)
{
    const std::string ffmpeg = find_on_path("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is needed on PATH";
    TempDir dir;
    const fs::path edf = four_tone_recording(dir.path());
    // The muxer says when it starts, then takes its time: a muxer that outlived its
    // parent would write its file after the parent's clean-up.
    fs::create_directory(dir / "bin");
    const fs::path mark = dir / "mux-started";
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(dir / "bin" / "ffmpeg");
        // Only a call with "-c:a aac" among its arguments leaves the mark and sleeps; other calls
        // go straight through. The final exec uses the full path found earlier, since a search by
        // name would find this wrapper again.
        script << "#!/bin/sh\ncase \"$*\" in *\"-c:a aac\"*) touch '" << mark.string()
               << "'; sleep 1;; esac\nexec '" << ffmpeg << "' \"$@\"\n";
    }
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);

    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        // Each signal gets its own pair of folders, so remains of one round cannot be counted in
        // the next.
        const fs::path work = dir / ("work" + std::to_string(sig)), out = dir / ("out" + std::to_string(sig));
        fs::create_directory(work);
        fs::create_directory(out);
        // The output name is already taken, so the interrupted run must also leave the earlier
        // content as it was.
        std::ofstream(out / "keep.mp4") << "earlier";
        // A mark from the previous round would end the wait below at once, and the signal would
        // arrive before the mux.
        fs::remove(mark);
        const pid_t pid = spawn_cli(sound_run(edf, out / "keep.mp4", "L1"), work, dir / "bin");
        ASSERT_GT(pid, 0);
        // The short polling step lets the signal land within the wrapper's one-second sleep, and
        // the deadline keeps a mux that never starts from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(fs::exists(mark)) << "the mux never started";
        ::kill(pid, sig);
        // The raw status is needed here: wait_exit would give 130 both for death by SIGINT and for
        // a plain exit with code 130, and only the first is accepted.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        for (int look = 0; look < 2; ++look) {  // at once, and a second and a half later
            EXPECT_EQ(listing(out), std::vector<std::string>{"keep.mp4"}) << "look " << look;
            EXPECT_TRUE(listing(work).empty()) << "look " << look;
            EXPECT_EQ(read_file(out / "keep.mp4"), "earlier");
            // The pause is longer than the wrapper's one-second sleep, so a muxer still alive
            // would have gone on to its real work by the second look.
            if (look == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
    }
}

TEST(HostileFolder, RecordIsNotWrittenThroughALinkPlantedAtItsName)
{
    TempDir dir;
    const fs::path edf = four_tone_recording(dir.path());
    std::ofstream(dir / "victim.txt") << "victim";
    // The record's name is the output name plus ".json", so the link has to sit at case.csv.json
    // before the run starts.
    fs::create_symlink(dir / "victim.txt", dir / "case.csv.json");
    const CliRun r =
        run_orvanta_cli({"csv", edf.string(), "-o", (dir / "case.csv").string(), "--start", "2", "--record"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The run succeeds, the link's target keeps its text, and the name now holds the record itself
    // in place of the link.
    EXPECT_EQ(read_file(dir / "victim.txt"), "victim");
    EXPECT_FALSE(fs::is_symlink(dir / "case.csv.json"));
    EXPECT_NE(read_file(dir / "case.csv.json").find("\"command_line\""), std::string::npos);
}
