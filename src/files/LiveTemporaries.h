#pragma once
#include <string>

// Temporary files and folders that exist right now, kept where a signal handler can
// reach them: a fixed table of slots, no allocation, no lock. A handler that removes
// them leaves no half-written file behind when the program is stopped.

// Records the file `path`; returns the slot to forget it by, or -1 when the table is
// full (the file is then only removed by its owner).
int remember_temporary(const std::string& path) noexcept;
// Records a private folder by its absolute path and an open descriptor of it: its
// contents (two levels of folders deep) and then the folder itself are removed.
int remember_temporary_folder(const std::string& path, int folder_fd) noexcept;
void forget_temporary(int slot) noexcept;

// Waits for registrations in progress on other threads (RegistrationWindow, a second
// at most), stops every live child (LiveChildren) so that none writes afterwards, then
// removes every remembered file and folder. Async-signal-safe.
void remove_live_temporaries() noexcept;

// On SIGINT, SIGTERM and SIGHUP: remove_live_temporaries(), then die of the same
// signal with its default action, so the caller sees the signal as usual.
void remove_temporaries_on_termination_signals();

// Held around making a temporary (or starting a child) and remembering it: this thread
// takes no termination signal meanwhile, and remove_live_temporaries() on another
// thread waits for the end, so the clean-up never misses what was just made.
class RegistrationWindow {
public:
    RegistrationWindow() noexcept;
    ~RegistrationWindow();
    RegistrationWindow(const RegistrationWindow&) = delete;
    RegistrationWindow& operator=(const RegistrationWindow&) = delete;

private:
    unsigned char saved_mask_[128];  // sigset_t, kept opaque here
};
