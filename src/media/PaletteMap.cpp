/*
 * Finds the palette index for each pixel by exhaustive search, with a direct-mapped cache in
 * front. set_palette splits the colours into one array per channel and empties the cache, map asks
 * the cache and falls back to nearest, and nearest scans the whole palette. Since map writes to
 * the cache, it needs set_palette first and must not run on two threads at once.
 */
#include "media/PaletteMap.h"

#include <limits>
#include <stdexcept>

namespace {
constexpr uint32_t kValid = 1u << 24;
// Padding entries lie beyond any colour, so the search loop needs no tail; 3 x 1024^2
// still fits an int32 distance.
constexpr int32_t kFar = 1024;
}  // namespace

void PaletteMap::set_palette(const std::vector<uint8_t>& palette)
{
    const std::size_t n = palette.size() / 3;
    if (n < 1 || n > 256 || palette.size() % 3)
        throw std::invalid_argument("palette of 1 to 256 RGB colours");
    entries_ = static_cast<int>(n);
    // Rounds up to a multiple of 8: 5 colours take 8 slots, and 256 stay 256, the size of the
    // distance buffer in nearest.
    const std::size_t padded = (n + 7) / 8 * 8;
    pr_.assign(padded, kFar);
    pg_.assign(padded, kFar);
    pb_.assign(padded, kFar);
    for (std::size_t i = 0; i < n; ++i) {
        pr_[i] = palette[3 * i];
        pg_[i] = palette[3 * i + 1];
        pb_[i] = palette[3 * i + 2];
    }
    // Indices cached for an earlier palette would be wrong now. Key 0 marks an empty slot, because
    // real keys carry kValid; without that bit black would match an empty slot.
    cache_key_.assign(std::size_t{1} << kCacheBits, 0);
    cache_index_.assign(std::size_t{1} << kCacheBits, 0);
}

uint8_t PaletteMap::nearest(uint8_t r, uint8_t g, uint8_t b) const
{
    const std::size_t n = pr_.size();
    int32_t best = std::numeric_limits<int32_t>::max();
    std::size_t best_i = 0;
    // Distances first (a loop the compiler vectorises), then the first minimum.
    int32_t d[256];
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t dr = pr_[i] - r, dg = pg_[i] - g, db = pb_[i] - b;
        d[i] = dr * dr + dg * dg + db * db;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (d[i] < best) {
            // The strict comparison keeps the lowest index on a tie. Padding never wins: its
            // distance is at least 3 x 769^2 = 1774083, against at most 3 x 255^2 = 195075 for a
            // real entry.
            best = d[i];
            best_i = i;
        }
    return static_cast<uint8_t>(best_i);
}

void PaletteMap::map(const uint8_t* rgbx, std::size_t pixels, uint8_t* indices)
{
    if (entries_ == 0) throw std::logic_error("PaletteMap::map before set_palette");
    uint32_t last_colour = 0;  // never a valid key: the first pixel is looked up
    uint8_t last_index = 0;
    for (std::size_t p = 0; p < pixels; ++p, rgbx += 4) {
        const uint32_t colour = kValid | uint32_t(rgbx[0]) << 16 | uint32_t(rgbx[1]) << 8 | rgbx[2];
        if (colour != last_colour) {
            // The product wraps at 32 bits and its top kCacheBits bits give a slot from 0 to
            // 65535. Colours that share a slot evict each other, which costs a new search but
            // never a wrong index, as the full colour is compared.
            const std::size_t slot = (colour * 2654435761u) >> (32 - kCacheBits);
            if (cache_key_[slot] != colour) {
                cache_key_[slot] = colour;
                cache_index_[slot] = nearest(rgbx[0], rgbx[1], rgbx[2]);
            }
            last_colour = colour;
            last_index = cache_index_[slot];
        }
        indices[p] = last_index;
    }
}
