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
// writes afterwards. Async-signal-safe. The owner's later wait finds the child gone
// (ECHILD). A child is started and remembered inside a RegistrationWindow
// (LiveTemporaries), so that the handler never misses one.
void stop_live_children() noexcept;
