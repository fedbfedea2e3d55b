#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Maps pixels to the nearest colour of a palette (least squared RGB distance; the
// first such entry on a tie). Exact for every pixel; a cache of colours already seen
// makes the usual picture, with long runs and few distinct colours, cheap. One
// instance per thread: it keeps its cache between calls with the same palette.
class PaletteMap {
public:
    // `palette`: RGB triplets, 1 to 256 entries.
    void set_palette(const std::vector<uint8_t>& palette);
    // `rgbx`: 4 bytes per pixel, R, G, B, then one ignored byte.
    void map(const uint8_t* rgbx, std::size_t pixels, uint8_t* indices);
    uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const;

private:
    static constexpr int kCacheBits = 16;
    std::vector<int32_t> pr_, pg_, pb_;  // palette by channel, padded for the search loop
    int entries_ = 0;
    std::vector<uint32_t> cache_key_;  // colour | valid bit
    std::vector<uint8_t> cache_index_;
};
