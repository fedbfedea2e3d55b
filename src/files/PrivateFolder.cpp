#include "files/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "files/LiveTemporaries.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// Everything inside the open folder `fd`, folders included, by descriptor.
void remove_contents(int fd) noexcept
{
    const int listing_fd = ::dup(fd);
    if (listing_fd < 0) return;
    DIR* dir = ::fdopendir(listing_fd);
    if (!dir) {
        ::close(listing_fd);
        return;
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            remove_contents(sub);
            ::close(sub);
        }
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

PrivateFolder::PrivateFolder(const fs::path& parent, const std::string& stem)
{
    std::error_code ec;
    const fs::path base = fs::absolute(parent.empty() ? fs::path(".") : parent, ec);
    if (ec) fail(ec.value(), "no absolute path for " + parent.string());
    // A long stem is cut so the name stays within NAME_MAX.
    std::string name(".");
    name.append(stem, 0, 120).append(".orvanta-tmp-XXXXXX");
    std::string pattern = (base / name).string();
    // No termination signal between making the folder and listing it: the handler would
    // miss a folder it cannot see.
    const RegistrationWindow window;
    if (!::mkdtemp(pattern.data())) fail(errno, "cannot make a private folder in " + base.string());
    path_ = pattern;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        // Not the folder mkdtemp made: someone swapped the name at once. Leave it be.
        const int error = fd_ < 0 ? errno : EEXIST;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        fail(error, "the private folder " + path_.string() + " was replaced");
    }
    registry_slot_ = remember_temporary_folder(path_.string(), fd_);
    const std::string proc = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_);
    struct stat through_proc {};
    if (::stat(proc.c_str(), &through_proc) == 0 && through_proc.st_ino == st.st_ino &&
        through_proc.st_dev == st.st_dev)
        reach_prefix_ = proc;
    else
        reach_prefix_ = path_.string();
}

PrivateFolder::~PrivateFolder() { remove(); }

std::string PrivateFolder::reach(const std::string& name) const { return reach_prefix_ + "/" + name; }

int PrivateFolder::create_file(const std::string& name) const
{
    return ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

void PrivateFolder::remove() noexcept
{
    if (fd_ < 0) return;
    remove_contents(fd_);
    // By name, as nothing else can: a name swapped for a link fails with ENOTDIR.
    ::rmdir(path_.c_str());
    forget_temporary(registry_slot_);
    registry_slot_ = -1;
    ::close(fd_);
    fd_ = -1;
}
