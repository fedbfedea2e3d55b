/*
 * Walks the top-level boxes of an MP4 by their headers, jumping from each to the next without
 * reading the contents, and returns the first defect as text that fits after "the video is not
 * whole, ". What lies inside a box is not examined.
 */
#include "media/MP4Check.h"

#include <cstdint>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The first byte is the most significant: 00 00 01 20 gives 288.
uint64_t big_endian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The quotes are part of the result, so comparisons must include them. Unprintable bytes become
// '?' to keep messages readable.
std::string box_name(const unsigned char* type)
{
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += (type[i] >= 0x20 && type[i] < 0x7f) ? static_cast<char>(type[i]) : '?';
    return "'" + name + "'";
}

}  // namespace

std::optional<std::string> mp4_defect(const fs::path& path)
{
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    if (ec) return "it cannot be read: " + ec.message();
    if (size == 0) return "it is empty";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("it cannot be read");

    bool moov = false;
    uint64_t at = 0;
    while (at < size) {
        if (size - at < 8) return "it ends " + std::to_string(size - at) + " bytes into a box header";
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), 8)) return std::string("it cannot be read");
        uint64_t box_size = big_endian(header, 4);
        uint64_t header_size = 8;
        // Size 1 means that the real size follows the type as a 64-bit number, making the header
        // 16 bytes long.
        if (box_size == 1) {
            if (size - at < 16 || !in.read(reinterpret_cast<char*>(header + 8), 8))
                return "it ends inside the header of box " + box_name(header + 4);
            box_size = big_endian(header + 8, 8);
            header_size = 16;
        } else if (box_size == 0) {
            // "To the end of the file": what ffmpeg leaves in the media box's header
            // until its trailer has been written.
            return "its " + box_name(header + 4) + " box was never closed (the trailer was not written)";
        }
        if (at == 0 && box_name(header + 4) != "'ftyp'")
            return "it does not begin with an 'ftyp' box but with " + box_name(header + 4);
        // A box's size includes its header. Refusing smaller values also guarantees that each
        // round moves at least 8 bytes on.
        if (box_size < header_size) return "box " + box_name(header + 4) + " has an impossible size";
        // Compared with the bytes left, because at + box_size could wrap round for a huge 64-bit
        // size.
        if (box_size > size - at)
            return "its box " + box_name(header + 4) + " ends at byte " + std::to_string(at + box_size) +
                   " of " + std::to_string(size) + " (the file was cut short)";
        if (box_name(header + 4) == "'moov'") moov = true;
        at += box_size;
    }
    if (!moov) return std::string("it has no 'moov' box (players cannot open it)");
    return std::nullopt;
}
