#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A failed output: what() is "Unable to write <target>: <reason>".
class OutputWriteError : public std::runtime_error {
public:
    OutputWriteError(const std::filesystem::path& target, const std::string& reason)
        : std::runtime_error("Unable to write " + target.string() + ": " + reason), reason_(reason)
    {
    }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

class PrivateFolder;

// What a symbolic link at the target means.
enum class LinkAtTarget {
    Follow,   // the user named it: the file it points to is replaced, the link stays
    Replace,  // a name we derived (a record beside the output): the link itself is replaced
};

// An output file written under a temporary name and renamed over the destination only
// by commit(), so a failed write never destroys an earlier file nor leaves a half file
// under the user's name.
//
// The temporary file lives in a PrivateFolder (mode 0700) made beside the destination,
// created exclusively and without following a link, named like the target (its
// extension kept). Writers either write through fd() or hand child_path() to another
// program (ffmpeg): no other user can reach, swap or link the temporary name. A new
// file gets the permissions the umask gives; a file that replaces an earlier one
// keeps that file's permission bits (0777; set-id and sticky bits are not carried).
// Destroyed without commit(), it removes the temporary file and its folder.
class AtomicOutput {
public:
    // Throws OutputWriteError when the temporary file cannot be created.
    explicit AtomicOutput(std::filesystem::path target, LinkAtTarget links = LinkAtTarget::Follow);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // The path as given.
    const std::filesystem::path& target() const { return target_; }
    // The file that commit() replaces: the target, or the end of its chain of links.
    const std::filesystem::path& destination() const { return destination_; }
    // The temporary file's absolute path, for this process's messages and checks.
    const std::filesystem::path& temp_path() const { return temp_; }
    // The temporary file as another program of this user should be told it (PrivateFolder::reach).
    std::string child_path() const;

    // The temporary file's descriptor, open for writing; -1 once released.
    int fd() const { return fd_; }
    // Hands the descriptor over (to stdio, libsndfile, a QFile); the caller closes it
    // and checks that close.
    int release_fd();

    // Writes all of `data` through fd(), counting the bytes. Throws with the system's
    // reason (a full disk, a file size limit) on any failure or short write.
    void write_all(const void* data, std::size_t size);

    // Closes the descriptor if still held (a failing close is a failed write), checks
    // that the temporary file holds every byte given to write_all, gives it the kept
    // permission bits, then renames it over the destination. Throws OutputWriteError
    // with the reason.
    void commit();
    // Removes the temporary file (also done by the destructor when not committed).
    void abort() noexcept;

private:
    [[noreturn]] void fail(const std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path destination_;
    std::filesystem::path temp_;
    std::string name_;
    std::unique_ptr<PrivateFolder> folder_;
    int fd_ = -1;
    int kept_mode_ = -1;  // the replaced file's permission bits; -1 for a new file
    std::uint64_t written_ = 0;
    bool done_ = false;
};

// Writes `text` to `target` through an AtomicOutput: on failure the target keeps its
// earlier content (or stays absent). Throws OutputWriteError.
void write_whole_file(const std::filesystem::path& target, std::string_view text,
                      LinkAtTarget links = LinkAtTarget::Follow);
