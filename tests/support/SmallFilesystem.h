#pragma once
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

// A tmpfs of a fixed size mounted on a fresh folder: a disk that fills up for real
// (ENOSPC), for this process and the programs it starts. Mounting needs root (or
// CAP_SYS_ADMIN); mounted() says whether it worked, and the test skips otherwise.
class SmallFilesystem {
public:
    explicit SmallFilesystem(std::size_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) why_not_ = std::strerror(errno);
    }
    ~SmallFilesystem()
    {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return dir_.path() / name; }

    std::size_t free_bytes() const
    {
        struct statvfs st {};
        if (::statvfs(dir_.path().c_str(), &st) != 0) return 0;
        return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
    }
    // Fills the disk with a file "filler" until only `left` bytes (rounded to pages) are free.
    void leave_free(std::size_t left)
    {
        const std::size_t free_now = free_bytes();
        if (free_now <= left) return;
        std::ofstream out(dir_.path() / "filler", std::ios::binary | std::ios::app);
        const std::vector<char> block(free_now - left, 'f');
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_not_;
};
