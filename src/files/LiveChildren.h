#pragma once
#include <sys/types.h>

// Child processes that write our temporary files (ffmpeg), kept where a signal
// handler can reach them: a fixed table of slots, no allocation, no lock. Each child
// leads a process group of its own, so whatever it starts goes with it.

// Records a started child; returns the slot to forget it by, or -1 when the table is
// full (the child is then only stopped by its owner).
int remember_child(pid_t pid) noexcept;
// Takes `pid` off the table. False when stop_live_children() has already killed and
// reaped it: the pid may then belong to another process, so signal it no more.
bool release_child(int slot, pid_t pid) noexcept;

// Kills every remembered child and its process group (SIGKILL) and reaps it, so none
// writes afterwards; waits first for a spawn in progress on another thread to be
// remembered. Async-signal-safe. The owner's later wait finds the child gone (ECHILD).
void stop_live_children() noexcept;

// Held around starting a child and remembering it: this thread takes no termination
// signal meanwhile, and stop_live_children() on another thread waits for the end.
class ChildSpawnWindow {
public:
    ChildSpawnWindow() noexcept;
    ~ChildSpawnWindow();
    ChildSpawnWindow(const ChildSpawnWindow&) = delete;
    ChildSpawnWindow& operator=(const ChildSpawnWindow&) = delete;

private:
    unsigned char saved_mask_[128];  // sigset_t, kept opaque here
};
