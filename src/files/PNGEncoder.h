#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// PNG of an opaque image given as 32-bit 0xAARRGGBB pixels (the layout of Qt's
// Format_RGB32), written as 8-bit RGB. Our own encoder over zlib: a still spends most
// of its time compressing its noise-like image, so the rows are cut into strips that
// are compressed on several threads into one zlib stream (as pigz does), with one
// cheap row filter instead of libpng's per-row trial of all five.

// Row filter (PNG filter types 0..4) applied to every row.
enum class PNGFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

struct PNGOptions {
    double dpi = 0;             // written as a pHYs chunk when positive
    int compression_level = 1;  // zlib's 1 (fastest) to 9 (smallest)
    // Up suits a DSA: an image row differs little from the one above (the matrix is
    // blended smoothly between its rows); bench/still_encode_bench compares them.
    PNGFilter filter = PNGFilter::Up;
};

// The whole PNG file.
std::string encode_png_rgb32(const std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride_pixels,
                             const PNGOptions& options = {});

// The image's rows, each led by its filter byte, as one zlib stream: a PNG's IDAT
// data, and equally a PDF image stream with /DecodeParms << /Predictor 15 >>.
std::string deflate_rgb32_rows(const std::uint32_t* pixels, int width, int height,
                               std::ptrdiff_t stride_pixels, int compression_level, PNGFilter filter);
