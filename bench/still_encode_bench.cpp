// Encoding the real 1080p still: the DSA of the generated sample (the default window,
// as `orvanta-cli dsa SAMPLE -o OUT.png` draws it), decoded once, then encoded again
// and again, to choose the PNG row filter and compression level.
//   BM_OurPNG/<filter>/<level>: encode_png_rgb32 (libdeflate) with one filter on every row
//     (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) at a libdeflate level.
//   BM_QtPNG/<quality>: Qt's PNG writer (libpng + zlib, adaptive filters) at a
//     quality (80 is zlib level 1, -1 Qt's default, zlib level 6).
// The counter "bytes" is the encoded size.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/PNGEncoder.h"
#include "support/QtBenchMain.h"

namespace {

const QImage& still()
{
    static const QImage image = [] {
        const std::filesystem::path png = std::filesystem::temp_directory_path() / "orvanta_still_encode.png";
        const std::string command = std::string(ORVANTA_CLI_PATH) + " dsa " + ORVANTA_SAMPLE_DIR +
                                    "/orvanta_sample.edf -o " + png.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::abort();
        QImage im(QString::fromStdString(png.string()));
        std::filesystem::remove(png);
        return im.convertToFormat(QImage::Format_RGB32);
    }();
    return image;
}

void BM_OurPNG(benchmark::State& state)
{
    const QImage& image = still();
    const auto filter = static_cast<PNGFilter>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string z =
            deflate_rgb32_rows(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                               image.height(), image.bytesPerLine() / 4, level, filter);
        bytes = z.size();
        benchmark::DoNotOptimize(z.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_QtPNG(benchmark::State& state)
{
    const QImage& image = still();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(static_cast<int>(state.range(0)));
        writer.write(image);
        bytes = data.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_OurPNG)->ArgsProduct({{0, 1, 2, 4}, {1, 2, 4, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtPNG)->Arg(80)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return qt_benchmark_main<QGuiApplication>(argc, argv); }
