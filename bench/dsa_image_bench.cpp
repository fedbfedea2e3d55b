// The still DSA image and the DSA panel's drawing, with a 101 x 480 matrix (256 Hz,
// default settings) of deterministic values spread over -55 .. 15 dB.
//   BM_PaintPanel/<dpi>: one figure painted onto an image of 16 x 9 in at that dpi,
//     the matrix marked changed every time, as each animation frame does (resampling
//     the matrix to the panel's pixels, colouring, drawing the axes and text).
//   BM_ExportStill/<format>: export_still at 1080p (120 dpi) to a file in /tmp.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "figure/FigureImage.h"
#include "figure/StillExport.h"
#include "plot/DSAImageFigure.h"
#include "support/QtBenchMain.h"

namespace {

DSAMatrix matrix()
{
    DSAMatrix m;
    m.rows = 101;
    m.cols = 480;
    m.f_top = 40;
    m.values.resize(static_cast<size_t>(m.rows) * m.cols);
    uint64_t seed = 7;
    for (auto& v : m.values) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        v = -55 + 70 * (static_cast<double>(seed >> 11) / 9007199254740992.0);
    }
    for (int r = 0; r < m.rows; ++r) m.row_frequencies.push_back((m.rows - 1 - r) * 0.4);
    return m;
}

void BM_PaintPanel(benchmark::State& state)
{
    const double dpi = static_cast<double>(state.range(0));
    DSAImageFigure figure(matrix(), DSAPanelSettings{}, 18);
    const QSize pixels = figure_pixels(FigureSize{16, 9}, dpi);
    QImage image(pixels, QImage::Format_RGB32);
    for (auto _ : state) {
        figure.panel().matrix_changed();
        image.fill(Qt::white);
        QPainter painter(&image);
        figure.paint(painter, pixels, dpi);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_ExportStill(benchmark::State& state, const char* ending)
{
    DSAImageFigure figure(matrix(), DSAPanelSettings{}, 18);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string("orvanta_dsa_image_bench.") + ending);
    for (auto _ : state) export_still(figure, path, FigureSize{16, 9}, 120);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_PaintPanel)->Arg(40)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportStill, png, "png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportStill, jpg, "jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportStill, svg, "svg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportStill, pdf, "pdf")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return qt_benchmark_main(argc, argv); }
