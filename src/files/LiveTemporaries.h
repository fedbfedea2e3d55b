#pragma once
#include <string>

// Paths of temporary output files that exist right now, kept where a signal handler
// can reach them: a fixed table of slots, no allocation, no lock. A handler that
// unlinks them leaves no half-written file behind when the program is stopped.

// Records `path`; returns the slot to forget it by, or -1 when the table is full (the
// file is then only removed by its owner).
int remember_temporary(const std::string& path) noexcept;
void forget_temporary(int slot) noexcept;

// Unlinks every remembered temporary. Async-signal-safe.
void remove_live_temporaries() noexcept;

// On SIGINT, SIGTERM and SIGHUP: remove the live temporaries, then die of the same
// signal with its default action, so the caller sees the signal as usual.
void remove_temporaries_on_termination_signals();
