/*
 * Gathers the writer's bytes in a 256 KiB block and passes them to write(2), keeping the first
 * error in error_. After an error writeData returns -1 and finish gives the reason. The destructor
 * writes nothing out, so finish must be called once the writer is done.
 */
#include "figure/CheckedFileDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kBlock = 1 << 18;
}

CheckedFileDevice::CheckedFileDevice(int fd) : fd_(fd)
{
    block_.reserve(kBlock);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

CheckedFileDevice::~CheckedFileDevice() = default;

bool CheckedFileDevice::write_block(const char* data, std::size_t size)
{
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is recorded as a full disk instead of being
            // retried for ever.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return error_ == 0;
}

qint64 CheckedFileDevice::writeData(const char* data, qint64 size)
{
    if (error_ != 0) return -1;
    given_ += size;
    const auto n = static_cast<std::size_t>(size);
    // Flushing first keeps the bytes in order: 200,000 held plus 100,000 new would pass 262,144,
    // so the 200,000 go out before the new ones are stored.
    if (block_.size() + n > kBlock) {
        if (!write_block(block_.data(), block_.size())) return -1;
        block_.clear();
    }
    if (n >= kBlock) {
        if (!write_block(data, n)) return -1;
    } else {
        block_.append(data, n);
    }
    return size;
}

std::string CheckedFileDevice::finish()
{
    if (error_ == 0 && !block_.empty()) write_block(block_.data(), block_.size());
    block_.clear();
    if (error_ != 0) return std::strerror(error_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::strerror(errno);
    // The whole file's size is compared, so the file must have been empty when the device was
    // made.
    if (st.st_size != given_)
        return "the file holds " + std::to_string(st.st_size) + " of " + std::to_string(given_) + " bytes";
    return {};
}
