// orvanta-cli stopped by a signal in the middle of writing leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "support/TestPaths.h"

// POSIX leaves this declaration to the program. spawn_cli passes it on, as posix_spawn takes the
// child's environment as an argument.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// With the error code, a folder that cannot be opened gives an empty iteration, so the answer is
// false and no exception is thrown.
bool has_temporary(const fs::path& dir)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().find(".orvanta-tmp-") != std::string::npos) return true;
    return false;
}

// Starts the program without waiting, with both output streams dropped. A returned pid must be
// collected by the caller with waitpid; -1 means that nothing was started.
pid_t spawn_cli(const std::vector<std::string>& args)
{
    std::vector<std::string> all{testpaths::cli_program().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in `all`, so the list must be complete before they are
    // taken: a later insertion could move the strings.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

TEST(CliSignals, InterruptedWriteLeavesNoTemporaryAndEndsByTheSignal)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        // A 4K SVG: its temporary file exists while the figure is drawn and encoded,
        // long enough to be caught.
        const pid_t pid = spawn_cli({"dsa", testpaths::sample_file().string(), "-o",
                                     (dir / "big.svg").string(), "--resolution", "4k"});
        ASSERT_GT(pid, 0);
        bool seen = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 0.2 ms, because the signal has to arrive while the temporary file exists. A
        // run that ends by itself first breaks out with `seen` still false, and the test fails
        // instead of passing without an interruption.
        while (std::chrono::steady_clock::now() < deadline) {
            if (has_temporary(dir.path())) {
                seen = true;
                break;
            }
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!seen) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "no temporary file appeared before the run ended (signal " << sig << ")";
        }
        ::kill(pid, sig);
        // This wait blocks until the program has ended, so the folder is inspected after any
        // cleanup it does.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The caller must see a death by this very signal and not an ordinary exit code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "signal " << sig << ", status " << status;
        EXPECT_FALSE(has_temporary(dir.path())) << "signal " << sig;
        EXPECT_FALSE(fs::exists(dir / "big.svg")) << "signal " << sig;
    }
}
