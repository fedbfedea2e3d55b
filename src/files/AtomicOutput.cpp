#include "files/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "files/PrivateFolder.h"

namespace fs = std::filesystem;

namespace {

// The end of the chain of symbolic links starting at `path` (a dangling link's target
// too, which is then created), or `path` itself when it is no link.
fs::path follow_links(const fs::path& path)
{
    fs::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;  // a loop: the rename then fails with the system's reason
}

}  // namespace

AtomicOutput::AtomicOutput(fs::path target, LinkAtTarget links)
    : target_(std::move(target)),
      destination_(links == LinkAtTarget::Follow ? follow_links(target_) : target_)
{
    done_ = true;  // nothing of ours to remove until the file exists
    // A rename would put a plain file in place of a folder, a device or a pipe (a link
    // to /dev/null, say): refuse that instead. A link we may replace is no file to keep.
    struct stat st {};
    const bool follow = links == LinkAtTarget::Follow;
    const int found = follow ? ::stat(destination_.c_str(), &st) : ::lstat(destination_.c_str(), &st);
    if (found == 0 && !S_ISREG(st.st_mode) && !(!follow && S_ISLNK(st.st_mode)))
        throw OutputWriteError(target_, "it is not a regular file");
    if (found == 0 && S_ISREG(st.st_mode)) kept_mode_ = static_cast<int>(st.st_mode & 0777);

    const std::string stem = destination_.stem().string().substr(0, 120);
    name_ = stem + destination_.extension().string().substr(0, 40);
    try {
        folder_ = std::make_unique<PrivateFolder>(destination_.parent_path(), stem);
    } catch (const std::system_error& e) {
        throw OutputWriteError(target_, std::strerror(e.code().value()));
    }
    temp_ = *folder_ / name_;
    fd_ = folder_->create_file(name_);
    if (fd_ < 0) {
        const int error = errno;
        folder_.reset();
        throw OutputWriteError(target_, std::strerror(error));
    }
    done_ = false;
}

AtomicOutput::~AtomicOutput()
{
    if (!done_) abort();
}

std::string AtomicOutput::child_path() const { return folder_ ? folder_->reach(name_) : temp_.string(); }

int AtomicOutput::release_fd()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void AtomicOutput::fail(const std::string& reason)
{
    abort();
    throw OutputWriteError(target_, reason);
}

void AtomicOutput::write_all(const void* data, std::size_t size)
{
    if (fd_ < 0) fail("the file is no longer open");
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, at, size);
        if (n < 0 && errno == EINTR) continue;
        // write() returning 0 for a non-empty buffer means no space either.
        if (n <= 0) fail(n < 0 ? std::strerror(errno) : std::strerror(ENOSPC));
        at += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
}

void AtomicOutput::commit()
{
    if (done_) throw std::logic_error("AtomicOutput::commit after commit or abort");
    if (fd_ >= 0) {
        struct stat st {};
        const bool sized = ::fstat(fd_, &st) == 0;
        const int fd = release_fd();
        if (::close(fd) != 0) fail(std::strerror(errno));
        if (written_ > 0 && (!sized || static_cast<std::uint64_t>(st.st_size) != written_))
            fail("the file holds " + std::to_string(st.st_size) + " of " + std::to_string(written_) +
                 " bytes");
    }
    const int dir = folder_->fd();
    struct stat st {};
    if (::fstatat(dir, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        fail("the output was not written");
    if (kept_mode_ >= 0 && ::fchmodat(dir, name_.c_str(), static_cast<mode_t>(kept_mode_), 0) != 0)
        fail(std::string("cannot keep the earlier file's permissions: ") + std::strerror(errno));
    if (::renameat(dir, name_.c_str(), AT_FDCWD, destination_.c_str()) != 0) fail(std::strerror(errno));
    folder_.reset();
    done_ = true;
}

void AtomicOutput::abort() noexcept
{
    if (done_) return;
    if (fd_ >= 0) ::close(release_fd());
    folder_.reset();
    done_ = true;
}

void write_whole_file(const std::filesystem::path& target, std::string_view text, LinkAtTarget links)
{
    AtomicOutput output(target, links);
    output.write_all(text.data(), text.size());
    output.commit();
}
