/*
 * Builds a PNG in memory from 32-bit pixels. encode_png_rgb32 gets the compressed image from
 * deflate_rgb32_rows and wraps it in chunks through put_chunk. deflate_rgb32_rows divides the rows
 * among strips, runs compress_strip on each in its own thread (the first on the calling thread),
 * then joins the pieces in row order between one zlib header and one combined checksum. The
 * threads share only the read-only pixels; each writes its own Strip, and a zlib failure travels
 * back in its ok flag.
 */
#include "files/PNGEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Most significant byte first, the order of PNG's integers and of the checksum that ends a zlib
// stream.
void put32(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// The length counts the data alone, while the CRC also covers the four type bytes, hence the
// remembered start of the type.
void put_chunk(std::string& out, const char type[4], const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.append(type, 4);
    out += data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(out.data() + type_at), static_cast<uInt>(4 + data.size())));
    put32(out, crc);
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. For 10, 20,
// 12 the estimate is 18, the distances are 8, 2, 6, and 20 is chosen. Ties go to a, then b; a
// decoder repeats this choice, so the order of the tests must stay.
inline std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void rgb_row(const std::uint32_t* in, int width, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        out[3 * x] = static_cast<std::uint8_t>(p >> 16);
        out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(p);
    }
}

// Stores each byte minus its prediction, modulo 256: 5 under a 10 with Up gives 251, and a decoder
// gets 5 back from 251 + 10. Predictions use unfiltered bytes, so `out` must not overlap `row`.
// The left neighbour is the same colour three bytes back, and counts as 0 in the first pixel.
void filter_row(PNGFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                std::uint8_t* out)
{
    constexpr std::size_t bpp = 3;
    switch (filter) {
    case PNGFilter::None:
        for (std::size_t i = 0; i < n; ++i) out[i] = row[i];
        break;
    case PNGFilter::Sub:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
        break;
    case PNGFilter::Up:
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        break;
    case PNGFilter::Average:
        // The sum is an int, so it does not wrap before halving: 200 and 100 predict 150.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(row[i] - ((i >= bpp ? row[i - bpp] : 0) + above[i]) / 2);
        break;
    case PNGFilter::Paeth:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(
                row[i] - paeth(i >= bpp ? row[i - bpp] : 0, above[i], i >= bpp ? above[i - bpp] : 0));
        break;
    }
}

// One strip of the image: rows [first, last) filtered and compressed as raw deflate
// blocks, ended by a full flush (byte-aligned, no back-references into the next
// strip) or, for the last strip, by the final block.
struct Strip {
    int first = 0;
    int last = 0;
    std::string deflated;
    std::uint32_t adler = 1;
    std::size_t raw_bytes = 0;
    bool ok = false;
};

void compress_strip(Strip& strip, const std::uint32_t* pixels, int width, std::ptrdiff_t stride_pixels,
                    int level, PNGFilter filter, bool final_strip)
{
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
    const auto rows = static_cast<std::size_t>(strip.last - strip.first);
    std::vector<std::uint8_t> filtered((row_bytes + 1) * rows);
    std::vector<std::uint8_t> above(row_bytes, 0), row(row_bytes);
    // A strip's first row is still predicted from the image row above it, read from the source
    // pixels, so no strip waits for another. The image's top row has zeros above it.
    if (strip.first > 0) rgb_row(pixels + (strip.first - 1) * stride_pixels, width, above.data());
    for (int y = strip.first; y < strip.last; ++y) {
        rgb_row(pixels + y * stride_pixels, width, row.data());
        std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y - strip.first) * (row_bytes + 1);
        out[0] = static_cast<std::uint8_t>(filter);
        filter_row(filter, row.data(), above.data(), row_bytes, out + 1);
        // The unfiltered row becomes the next one's `above`; the old buffer is overwritten in the
        // next round.
        above.swap(row);
    }
    strip.raw_bytes = filtered.size();
    // Taken over the filtered bytes, filter bytes included, because the zlib checksum covers the
    // data before compression.
    strip.adler = static_cast<std::uint32_t>(adler32(1, filtered.data(), static_cast<uInt>(filtered.size())));

    z_stream z{};
    // Negative window bits give raw deflate without header or checksum, which the caller writes
    // once for the joined stream. On failure `ok` stays false.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // The 16 extra bytes leave room for the empty block that a flush adds.
    strip.deflated.resize(deflateBound(&z, filtered.size()) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
    z.avail_out = static_cast<uInt>(strip.deflated.size());
    const int rc = deflate(&z, final_strip ? Z_FINISH : Z_FULL_FLUSH);
    // A finished stream reports Z_STREAM_END; a flushed one returns Z_OK, so the input must also
    // be used up.
    strip.ok = final_strip ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    deflateEnd(&z);
}

}  // namespace

std::string deflate_rgb32_rows(const std::uint32_t* pixels, int width, int height,
                               std::ptrdiff_t stride_pixels, int compression_level, PNGFilter filter)
{
    if (width <= 0 || height <= 0) throw std::invalid_argument("PNG of no pixels");
    // Strips of at least 1 MiB of pixels, compressed side by side (as pigz does): the
    // loss of a shared window at each seam costs well under 1 % of the size.
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(width) + 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int by_size = static_cast<int>(std::max<std::size_t>(1, row_bytes * height / (1 << 20)));
    // For 2000 x 1000 pixels, 6001 bytes x 1000 rows give 5 strips on 8 cores. The count stays
    // within the height, so no strip is without rows.
    const int strips_n = std::max(1, std::min({by_size, static_cast<int>(std::min(cores, 8u)), height}));
    std::vector<Strip> strips(static_cast<std::size_t>(strips_n));
    for (int i = 0; i < strips_n; ++i) {
        // Each strip ends where the next begins: 10 rows in 3 strips are cut at 0, 3, 6 and 10.
        // The product is 64-bit because height times i can exceed an int.
        strips[i].first = static_cast<int>(static_cast<std::int64_t>(height) * i / strips_n);
        strips[i].last = static_cast<int>(static_cast<std::int64_t>(height) * (i + 1) / strips_n);
    }
    std::vector<std::thread> workers;
    // The workers hold references into `strips`, so the vector must not be resized until they are
    // joined.
    for (int i = 1; i < strips_n; ++i)
        workers.emplace_back(compress_strip, std::ref(strips[i]), pixels, width, stride_pixels,
                             compression_level, filter, i == strips_n - 1);
    compress_strip(strips[0], pixels, width, stride_pixels, compression_level, filter, strips_n == 1);
    for (auto& w : workers) w.join();

    std::string out;
    // Two header bytes and four checksum bytes surround the strips.
    std::size_t total = 6;
    for (const Strip& s : strips) total += s.deflated.size();
    out.reserve(total);
    out += '\x78';  // zlib header: deflate, 32 KiB window, no dictionary
    // Its check bits make the two header bytes, read as 0x7801, a multiple of 31, as zlib
    // requires.
    out += '\x01';
    uLong adler = 1;
    for (const Strip& s : strips) {
        if (!s.ok) throw std::runtime_error("deflate failed on the image");
        out += s.deflated;
        // Combining needs the strips in order and the uncompressed length of the second part, not
        // its deflated size.
        adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(s.raw_bytes));
    }
    put32(out, static_cast<std::uint32_t>(adler));
    return out;
}

std::string encode_png_rgb32(const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride_pixels,
                             const PNGOptions& options)
{
    const std::string idat =
        deflate_rgb32_rows(pixels, width, height, stride_pixels, options.compression_level, options.filter);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += '\x08';                // bit depth
    ihdr += '\x02';                // colour type: RGB
    ihdr += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    put_chunk(png, "IHDR", ihdr);
    if (options.dpi > 0) {
        std::string phys;
        // PNG counts pixels per metre: 300 dpi gives 11811.
        const auto per_metre = static_cast<std::uint32_t>(std::lround(options.dpi / 0.0254));
        put32(phys, per_metre);
        put32(phys, per_metre);
        phys += '\x01';  // unit: metre
        put_chunk(png, "pHYs", phys);
    }
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", std::string());
    return png;
}
