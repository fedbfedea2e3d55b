/*
 * Feeds generated pixels to encode_png_rgb32 and reads the bytes back with Qt's own PNG reader, so
 * the encoder is judged by an independent decoder. Both the source and the decoded picture are
 * RGB32, which lets QImage's == compare them directly. A seeded noise source makes the pixels the
 * same on each run.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

#include "files/PNGEncoder.h"
#include "support/TestNoise.h"

namespace {

// Deterministic colours with smooth and abrupt changes in both directions.
QImage test_image(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    LcgNoise random(12345);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random.next() >> 28);
            image.setPixel(x, y, qRgb((x * 3 + noise) & 255, (y * 5) & 255, ((x ^ y) + noise * 9) & 255));
        }
    return image;
}

QImage decode(const std::string& png)
{
    // fromRawData does not copy, so png must stay alive until fromData has decoded it. Failed
    // decoding gives a null image, which callers notice as a wrong size.
    return QImage::fromData(QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size())), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PNGEncoder, DecodesToTheSamePixelsForEveryFilterSizeAndStride)
{
    struct Size {
        int width, height;
    };
    // One pixel; one column; rows enough for several strips on several threads.
    const Size sizes[] = {{1, 1}, {1, 37}, {29, 3}, {1300, 1100}};
    const PNGFilter filters[] = {PNGFilter::None, PNGFilter::Sub, PNGFilter::Up, PNGFilter::Average,
                                 PNGFilter::Paeth};
    for (const Size& size : sizes) {
        // A sub-image: its rows are longer than its width.
        const QImage wide = test_image(size.width + 5, size.height);
        const QImage source = wide.copy(2, 0, size.width, size.height);
        for (const PNGFilter filter : filters) {
            PNGOptions options;
            options.filter = filter;
            // The pointer skips two pixels, matching wide.copy(2, ...). The stride is in pixels:
            // for width 1 the rows are 6 pixels apart.
            const auto* first = reinterpret_cast<const std::uint32_t*>(wide.constBits()) + 2;
            const QImage back =
                decode(encode_png_rgb32(first, size.width, size.height, wide.bytesPerLine() / 4, options));
            ASSERT_EQ(back.size(), source.size()) << size.width << "x" << size.height;
            EXPECT_TRUE(back == source)
                << size.width << "x" << size.height << " filter " << static_cast<int>(filter);
        }
    }
}

TEST(PNGEncoder, RecordsTheResolution)
{
    const QImage source = test_image(16, 9);
    PNGOptions options;
    options.dpi = 120;
    const QImage back = decode(encode_png_rgb32(reinterpret_cast<const std::uint32_t*>(source.constBits()),
                                                16, 9, source.bytesPerLine() / 4, options));
    // The file stores whole pixels per metre, so 4724.41 is rounded to 4724.
    EXPECT_EQ(back.dotsPerMeterX(), 4724);  // 120 / 0.0254
    EXPECT_EQ(back.dotsPerMeterY(), 4724);
}
