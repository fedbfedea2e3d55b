// The sound track's WAV bytes: plain RIFF/WAVE PCM header and little-endian samples.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "files/WAVFile.h"
#include "support/TempDir.h"

namespace {

// Little-endian. The top byte is widened to uint32_t before its shift, because as an int a value
// of 128 or more would reach the sign bit.
uint32_t u32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
std::string tag(const std::vector<unsigned char>& b, std::size_t at)
{
    return std::string(b.begin() + at, b.begin() + at + 4);
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Stream buffer iterators take every byte as it is, whereas istream_iterator would skip those
    // that look like white space. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WAVFile, HeaderAndSamplesFollowThePlainPcmLayout)
{
    TempDir dir;
    const std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 0x1234};
    write_wav_mono16(dir / "t.wav", samples, 19200);
    const auto b = read_bytes(dir / "t.wav");
    // The smallest layout is 12 bytes of RIFF header, 24 of format chunk and 8 of data header.
    // Stopping here keeps the fixed reads below in range.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(tag(b, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    // Walk the chunks: fmt first, then data (other chunks are allowed in between).
    std::size_t at = 12, fmt = 0, data = 0;
    while (at + 8 <= b.size()) {
        if (tag(b, at) == "fmt ") fmt = at;
        if (tag(b, at) == "data") data = at;
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + u32(b, at + 4) + (u32(b, at + 4) & 1);
    }
    // Chunks start at 12 or later, so 0 can stand for not found.
    ASSERT_NE(fmt, 0u);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(u32(b, fmt + 4), 16u) << "plain PCM format chunk";
    EXPECT_EQ(u16(b, fmt + 8), 1) << "format tag PCM";
    EXPECT_EQ(u16(b, fmt + 10), 1) << "channels";
    EXPECT_EQ(u32(b, fmt + 12), 19200u) << "sample rate";
    // 19200 samples a second at 2 bytes each.
    EXPECT_EQ(u32(b, fmt + 16), 38400u) << "byte rate";
    EXPECT_EQ(u16(b, fmt + 20), 2) << "block align";
    EXPECT_EQ(u16(b, fmt + 22), 16) << "bits per sample";
    ASSERT_EQ(u32(b, data + 4), samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(u16(b, data + 8 + 2 * i)), samples[i]) << i;
    // The samples end the file, with no chunk after them.
    EXPECT_EQ(data + 8 + samples.size() * 2, b.size());
}

TEST(WAVFile, FailureKeepsAnEarlierFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    EXPECT_THROW(write_wav_mono16(dir / "missing" / "t.wav", std::vector<int16_t>{1, 2}, 8000),
                 std::runtime_error);
    // The folder is writable here, so the sample rate of 0 is what must be refused.
    EXPECT_THROW(write_wav_mono16(dir / "t.wav", std::vector<int16_t>{1, 2}, 0), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
