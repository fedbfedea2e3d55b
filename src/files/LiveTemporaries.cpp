#include "files/LiveTemporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/LiveChildren.h"

namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    bool folder = false;
    int fd = -1;
    char path[PATH_MAX];
};

// Enough for every output that can be in progress at once (a still, a video and its
// sound track, a table), with room to spare.
constexpr int kSlots = 32;
Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");
static_assert(sizeof(sigset_t) <= 128, "RegistrationWindow keeps a sigset_t");

std::atomic<int> g_registering{0};

// The kernel's directory entry, read with getdents64: readdir() may allocate.
struct DirEntry64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Removes what the open folder `fd` holds, `depth` levels of folders deep, with
// system calls alone.
void empty_folder(int fd, int depth) noexcept
{
    alignas(8) char buffer[2048];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0) return;
        bool removed = false;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (::unlinkat(fd, name, 0) == 0) {
                removed = true;
                continue;
            }
            if (depth > 0) {
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    empty_folder(sub, depth - 1);
                    ::close(sub);
                }
            }
            if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
        }
        // Removing entries while reading shifts the rest: read again from the start.
        if (removed) ::lseek(fd, 0, SEEK_SET);
    }
}

void on_termination(int sig)
{
    const int saved_errno = errno;
    remove_live_temporaries();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

int remember(const std::string& path, bool folder, int fd) noexcept
{
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].folder = folder;
        g_slots[i].fd = fd;
        g_slots[i].state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

int remember_temporary(const std::string& path) noexcept { return remember(path, false, -1); }

int remember_temporary_folder(const std::string& path, int folder_fd) noexcept
{
    return remember(path, true, folder_fd);
}

void forget_temporary(int slot) noexcept
{
    if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree, std::memory_order_release);
}

void remove_live_temporaries() noexcept
{
    // A registration on another thread ends within microseconds; a second at most, so
    // that a wedged one cannot keep the program from ending.
    for (int waited_ms = 0; g_registering.load() > 0 && waited_ms < 1000; ++waited_ms) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    stop_live_children();
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kLive && !slot.folder) ::unlink(slot.path);
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) != kLive || !slot.folder) continue;
        // Through the descriptor: the folder as it was made, whatever now bears its name.
        empty_folder(slot.fd, 2);
        ::rmdir(slot.path);
    }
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

RegistrationWindow::RegistrationWindow() noexcept
{
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    std::memcpy(saved_mask_, &saved, sizeof saved);
    g_registering.fetch_add(1);
}

RegistrationWindow::~RegistrationWindow()
{
    g_registering.fetch_sub(1);
    sigset_t saved;
    std::memcpy(&saved, saved_mask_, sizeof saved);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}
