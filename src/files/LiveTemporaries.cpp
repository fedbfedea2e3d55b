#include "files/LiveTemporaries.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// Enough for every output that can be in progress at once (a still, a video and its
// sound track, a table), with room to spare.
constexpr int kSlots = 32;
Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");

void on_termination(int sig)
{
    const int saved_errno = errno;
    remove_live_temporaries();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

}  // namespace

int remember_temporary(const std::string& path) noexcept
{
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

void forget_temporary(int slot) noexcept
{
    if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree, std::memory_order_release);
}

void remove_live_temporaries() noexcept
{
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kLive) ::unlink(slot.path);
}

void remove_temporaries_on_termination_signals()
{
    struct sigaction action {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    // Reset to the default on entry: a second signal during the clean-up ends the
    // program at once.
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}
