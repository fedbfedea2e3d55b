/*
 * Runs a function in a forked child under a capped address space and a time limit, and reports the
 * outcome as text. The child sends the body's result, or the text of an exception that escaped it,
 * through a pipe and leaves with a matching exit code. The parent drains the pipe, reaps the
 * child, and combines the text with the wait status; the result is empty only after exit code 0
 * with nothing more to report.
 */
#include "recording/support/LowMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>

namespace {

// Bytes of address space mapped now (VmSize), from /proc/self/statm.
long long mapped_bytes()
{
    // The first field of statm is the total program size, counted in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

std::string run_with_low_memory(const std::function<std::string()>& body, long long headroom_bytes,
                                unsigned timeout_s)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer maps shadow memory, red zones and a quarantine of freed
        // blocks for every allocation: the same work needs far more address space.
        headroom_bytes = headroom_bytes * 8 + (1ll << 30);
#endif
        // RLIMIT_AS is an absolute total, so the headroom is added to what the child already
        // inherited: 200 MB mapped and 50 MB of headroom give a limit of 250 MB.
        const rlimit limit{static_cast<rlim_t>(mapped_bytes() + headroom_bytes),
                           static_cast<rlim_t>(mapped_bytes() + headroom_bytes)};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(timeout_s);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            result = "uncaught exception";
        }
        // Leaving by _exit skips the exit handlers and static destructors inherited from the
        // parent. Code 3 tells a failed write from code 1, a reported problem.
        if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(3);
        ::_exit(result.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    // Read before waiting: a message larger than the pipe holds blocks the child's write until it
    // is drained, so waiting first could deadlock. The loop ends because the parent has closed its
    // own write end.
    std::string message;
    char buf[4096];
    for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A killed child has no exit code, so this case comes first; SIGALRM here means the alarm set
    // in the child fired.
    if (WIFSIGNALED(status))
        return "the child was killed by signal " + std::to_string(WTERMSIG(status)) +
               (WTERMSIG(status) == SIGALRM ? " (it ran out of time)" : "") +
               (message.empty() ? "" : ": " + message);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return message.empty() ? "the child exited with " + std::to_string(WEXITSTATUS(status)) : message;
    return "";
}
