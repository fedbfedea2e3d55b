#pragma once
#include <filesystem>
#include <string>

// A folder that only this user can enter: made by mkdtemp (mode 0700) and held open
// for its whole life. Files are made in it, handed to other programs and moved out of
// it through that descriptor, never through a name another user could swap (another
// user who can write the parent folder can still rename the folder away and put a
// link in its place; the descriptor keeps pointing at ours). While it exists it is
// listed for the termination-signal clean-up (LiveTemporaries); destroyed, it removes
// itself with everything in it.
class PrivateFolder {
public:
    // Made in `parent` (the working directory when empty) as ".<stem>.orvanta-tmp-XXXXXX".
    // Throws std::system_error with the system's reason.
    PrivateFolder(const std::filesystem::path& parent, const std::string& stem);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Absolute path of the folder, for messages and this process's own use.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    int fd() const { return fd_; }

    // A path to `name` in this folder that another program of this user resolves
    // through our descriptor (/proc/PID/fd/N/name), so a swapped folder name does not
    // redirect it; the plain path where /proc is not mounted.
    std::string reach(const std::string& name) const;

    // Creates `name` exclusively, never through a link; returns the descriptor open for
    // writing (close-on-exec) or -1 with errno set.
    int create_file(const std::string& name) const;

    // Removes everything in the folder, and the folder. Also done by the destructor.
    void remove() noexcept;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int registry_slot_ = -1;
    std::string reach_prefix_;
};
