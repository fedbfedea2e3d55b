#include "files/LiveChildren.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kSlots = 32;
std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_spawning{0};

static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler reads the slots");
static_assert(sizeof(sigset_t) <= 128, "ChildSpawnWindow keeps a sigset_t");

}  // namespace

int remember_child(pid_t pid) noexcept
{
    for (int i = 0; i < kSlots; ++i) {
        pid_t expected = 0;
        if (g_children[i].compare_exchange_strong(expected, pid)) return i;
    }
    return -1;
}

bool release_child(int slot, pid_t pid) noexcept
{
    if (slot < 0 || slot >= kSlots) return true;  // never remembered: only its owner stops it
    pid_t expected = pid;
    return g_children[slot].compare_exchange_strong(expected, 0);
}

void stop_live_children() noexcept
{
    // A spawn on another thread is registered within microseconds; a second at most,
    // so that a wedged spawn cannot keep the program from ending.
    for (int waited_ms = 0; g_spawning.load() > 0 && waited_ms < 1000; ++waited_ms) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    for (auto& slot : g_children) {
        const pid_t pid = slot.exchange(0);
        if (pid <= 0) continue;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);  // also when it could not lead a group of its own
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

ChildSpawnWindow::ChildSpawnWindow() noexcept
{
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    std::memcpy(saved_mask_, &saved, sizeof saved);
    g_spawning.fetch_add(1);
}

ChildSpawnWindow::~ChildSpawnWindow()
{
    g_spawning.fetch_sub(1);
    sigset_t saved;
    std::memcpy(&saved, saved_mask_, sizeof saved);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}
