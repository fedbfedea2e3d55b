#include "files/AtomicOutput.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "files/LiveTemporaries.h"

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

// 64 random bits as 16 hex digits: a name no other user can guess.
std::string random_tag()
{
    unsigned char bytes[8] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("no random name for a temporary file: ") +
                                     std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    for (unsigned char b : bytes) {
        tag += digits[b >> 4];
        tag += digits[b & 15];
    }
    return tag;
}

}  // namespace

AtomicOutput::AtomicOutput(fs::path target) : target_(std::move(target)), destination_(follow_links(target_))
{
    // A rename would put a plain file in place of a folder, a device or a pipe (a link
    // to /dev/null, say): refuse that instead.
    std::error_code status_error;
    const fs::file_status status = fs::status(destination_, status_error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        done_ = true;
        throw OutputWriteError(target_, "it is not a regular file");
    }
    const fs::path folder = destination_.parent_path();
    // A long stem is cut so the name stays within NAME_MAX with its tag and ending.
    const std::string stem = destination_.stem().string().substr(0, 120);
    const std::string ending = destination_.extension().string().substr(0, 40);
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        const std::string name = "." + stem + ".orvanta-tmp-" + random_tag() + ending;
        temp_ = folder.empty() ? fs::path(name) : folder / name;
        // Listed before it exists: a signal between the open and the listing would
        // otherwise leave the file behind.
        std::error_code ec;
        const fs::path absolute = fs::absolute(temp_, ec);
        registry_slot_ = remember_temporary(ec ? temp_.string() : absolute.string());
        // 0666 less the umask: the permissions of any newly created file.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = fd_ < 0 ? errno : 0;
        if (fd_ < 0) {
            forget_temporary(registry_slot_);
            registry_slot_ = -1;
        }
    }
    if (fd_ < 0) {
        done_ = true;  // nothing of ours to remove
        throw OutputWriteError(target_, std::strerror(error));
    }
}

AtomicOutput::~AtomicOutput()
{
    if (!done_) abort();
}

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
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(temp_, ec))) fail("the output was not written");
    fs::rename(temp_, destination_, ec);
    if (ec) fail(ec.message());
    forget_temporary(registry_slot_);
    registry_slot_ = -1;
    done_ = true;
}

void AtomicOutput::abort() noexcept
{
    if (done_) return;
    if (fd_ >= 0) ::close(release_fd());
    std::error_code ec;
    fs::remove(temp_, ec);
    forget_temporary(registry_slot_);
    registry_slot_ = -1;
    done_ = true;
}

void write_whole_file(const std::filesystem::path& target, std::string_view text)
{
    AtomicOutput output(target);
    output.write_all(text.data(), text.size());
    output.commit();
}
