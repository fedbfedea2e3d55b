/*
 * Keeps child pids in atomic slots, where 0 means free. Owner and signal handler each claim a pid
 * by swapping it out, so just one of them gets it.
 */
#include "files/LiveChildren.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kSlots = 32;
std::atomic<pid_t> g_children[kSlots];

static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler reads the slots");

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
    // Fails when the slot no longer holds pid, because stop_live_children took it.
    return g_children[slot].compare_exchange_strong(expected, 0);
}

void stop_live_children() noexcept
{
    for (auto& slot : g_children) {
        // Emptied before the kill, so an owner calling release_child from now on gets false.
        const pid_t pid = slot.exchange(0);
        if (pid <= 0) continue;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);  // also when it could not lead a group of its own
        int status = 0;
        // Retried when a signal interrupts the wait; any other error, such as ECHILD, ends it.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}
