#pragma once
#include <QIODevice>

#include <string>

// A write-only QIODevice over a file descriptor that never forgets a failed write.
// Qt's SVG and PDF writers ignore the results of their writes, and a QFile clears
// its error when the writer closes it, so a full disk would pass unseen; this device
// keeps the first failure (and the bytes it was given) for the caller to check after
// the writer has finished. Writes are gathered into large blocks.
class CheckedFileDevice : public QIODevice {
public:
    explicit CheckedFileDevice(int fd);
    ~CheckedFileDevice() override;

    bool isSequential() const override { return true; }

    // Writes out the last block; then the reason of the first failure (errno text, or
    // a file shorter than what was written), or empty when every byte is on disk.
    std::string finish();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool write_block(const char* data, std::size_t size);

    int fd_;
    std::string block_;
    int error_ = 0;
    qint64 given_ = 0;
};
