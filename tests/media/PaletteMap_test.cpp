// Nearest-colour mapping of GIF frames: must agree with an exhaustive search for any
// palette size (the padded search once picked entries beyond the palette).
#include <gtest/gtest.h>

#include <random>

#include "media/PaletteMap.h"

namespace {

// Reference answer by squared RGB distance; no root is needed because only the order counts. The
// strict comparison keeps the lowest index on a tie, so PaletteMap must settle ties the same way:
// of two equal entries the first one wins.
uint8_t brute_nearest(const std::vector<uint8_t>& pal, int r, int g, int b)
{
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // replaces it.
    int best = 1 << 30, best_i = 0;
    for (std::size_t i = 0; i < pal.size() / 3; ++i) {
        const int dr = pal[3 * i] - r, dg = pal[3 * i + 1] - g, db = pal[3 * i + 2] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            best_i = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best_i);
}

TEST(PaletteMap, AgreesWithExhaustiveSearchForEveryPaletteSize)
{
    // A fixed seed repeats the same palettes and pixels on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Sizes just below, at and above 8, and up to 256, the most entries a one-byte index can tell
    // apart.
    for (int entries : {1, 2, 3, 7, 8, 9, 100, 255, 256}) {
        std::vector<uint8_t> palette(static_cast<std::size_t>(entries) * 3);
        for (auto& c : palette) c = static_cast<uint8_t>(byte(rng));
        // Pixels: random colours, runs of one colour and the palette colours themselves.
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 5000; ++i) {
            const uint8_t rgb[3] = {static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng)),
                                    static_cast<uint8_t>(byte(rng))};
            // Every fifth colour is repeated six times in a row, the others appear once.
            const int run = i % 5 == 0 ? 6 : 1;
            for (int k = 0; k < run; ++k) pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
        for (int i = 0; i < entries; ++i)
            pixels.insert(pixels.end(), {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255});

        PaletteMap map;
        map.set_palette(palette);
        std::vector<uint8_t> indices(pixels.size() / 4);
        map.map(pixels.data(), indices.size(), indices.data());
        for (std::size_t p = 0; p < indices.size(); ++p) {
            const int r = pixels[4 * p], g = pixels[4 * p + 1], b = pixels[4 * p + 2];
            ASSERT_LT(indices[p], entries) << "palette of " << entries;
            ASSERT_EQ(indices[p], brute_nearest(palette, r, g, b))
                << "palette of " << entries << ", pixel " << p;
        }
    }
}

TEST(PaletteMap, CacheIsForgottenWithANewPalette)
{
    PaletteMap map;
    const std::vector<uint8_t> pixel{10, 20, 30, 255};
    // Neither expected answer, so an index that is not written at all fails too.
    uint8_t index = 99;
    map.set_palette({0, 0, 0, 10, 20, 30});
    map.map(pixel.data(), 1, &index);
    EXPECT_EQ(index, 1);
    // The same pixel moves from entry 1 to entry 0, so an answer remembered from the first palette
    // would show up as 1.
    map.set_palette({10, 20, 30, 200, 200, 200});
    map.map(pixel.data(), 1, &index);
    EXPECT_EQ(index, 0);
}

}  // namespace
