#include "plot/DSAResampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "figure/JetColormap.h"
#include "figure/NoDataColour.h"

QImage resample_dsa(const DSAMatrix& matrix, const QSize& size, double lo_db, double hi_db,
                    const std::vector<bool>& no_data_columns)
{
    std::array<QRgb, kJetLevels> jet{};
    for (int i = 0; i < kJetLevels; ++i) jet[static_cast<size_t>(i)] = jet_level(i);
    return resample_dsa(matrix, size, lo_db, hi_db, no_data_columns, jet);
}

QImage resample_dsa(const DSAMatrix& matrix, const QSize& size, double lo_db, double hi_db,
                    const std::vector<bool>& no_data_columns, const std::array<QRgb, 256>& colours)
{
    const int W = size.width();
    const int H = size.height();
    const int rows = matrix.rows;
    const int cols = matrix.cols;
    if (W <= 0 || H <= 0 || rows <= 0 || cols <= 0) return QImage();

    struct Tap {
        int i0, i1;
        double f;
    };
    auto taps = [](int n_out, int n_cells) {
        std::vector<Tap> t(static_cast<size_t>(n_out));
        for (int p = 0; p < n_out; ++p) {
            double u = (p + 0.5) * n_cells / n_out - 0.5;
            u = std::clamp(u, 0.0, static_cast<double>(n_cells - 1));
            const int i0 = static_cast<int>(u);
            t[static_cast<size_t>(p)] = {i0, std::min(i0 + 1, n_cells - 1), u - i0};
        }
        return t;
    };
    std::vector<Tap> xt = taps(W, cols);
    const bool has_gaps =
        static_cast<int>(no_data_columns.size()) == cols &&
        std::find(no_data_columns.begin(), no_data_columns.end(), true) != no_data_columns.end();
    // A pixel whose own column is no data is painted over; one beside it keeps its
    // column's value rather than fading into the gap's zeros.
    std::vector<char> gap_pixel(has_gaps ? static_cast<size_t>(W) : 0);
    if (has_gaps)
        for (int px = 0; px < W; ++px) {
            Tap& t = xt[static_cast<size_t>(px)];
            const int own = std::min(cols - 1, static_cast<int>((px + 0.5) * cols / W));
            gap_pixel[static_cast<size_t>(px)] = no_data_columns[static_cast<size_t>(own)];
            if (no_data_columns[static_cast<size_t>(t.i1)]) t.f = 0;
            if (no_data_columns[static_cast<size_t>(t.i0)]) t.f = 1;
        }
    const std::vector<Tap> yt = taps(H, rows);  // from the top: row 0 is the highest bin

    // Colour index as the 256-level table is indexed: floor((v - lo) / (hi - lo) x 256),
    // below the range the lowest colour, above it the highest, NaN transparent.
    const double lo = lo_db;
    const double scale = kJetLevels / (hi_db - lo);
    const QRgb* table = colours.data();

    // Horizontal pass once per matrix row, already scaled to colour-table units; then
    // each figure row is a blend of two of these lines, which vectorises. Single
    // precision is ample for choosing one of 256 levels.
    std::vector<float> across(static_cast<size_t>(rows) * W);
    bool has_nan = false;
    for (int r = 0; r < rows; ++r) {
        const double* in = &matrix.values[static_cast<size_t>(r) * cols];
        float* out = &across[static_cast<size_t>(r) * W];
        for (int px = 0; px < W; ++px) {
            const Tap& tx = xt[static_cast<size_t>(px)];
            const double v = in[tx.i0] + tx.f * (in[tx.i1] - in[tx.i0]);
            has_nan |= std::isnan(v);
            out[px] = static_cast<float>((v - lo) * scale);
        }
    }

    // Opaque unless a NaN occurs, which is drawn transparent as matplotlib leaves bad
    // values.
    QImage image(W, H, has_nan ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::vector<float> blended(static_cast<size_t>(W));
    std::vector<int> level(static_cast<size_t>(W));
    std::vector<char> bad(has_nan ? static_cast<size_t>(W) : 0);
    for (int py = 0; py < H; ++py) {
        const Tap& ty = yt[static_cast<size_t>(py)];
        const float* h0 = &across[static_cast<size_t>(ty.i0) * W];
        const float* h1 = &across[static_cast<size_t>(ty.i1) * W];
        const float f = static_cast<float>(ty.f);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(py));
        for (int px = 0; px < W; ++px) blended[static_cast<size_t>(px)] = h0[px] + f * (h1[px] - h0[px]);
        if (has_nan)
            for (int px = 0; px < W; ++px) {
                bad[static_cast<size_t>(px)] = std::isnan(blended[static_cast<size_t>(px)]);
                if (bad[static_cast<size_t>(px)]) blended[static_cast<size_t>(px)] = 0;
            }
        // Below the range the lowest colour, above it the highest.
        for (int px = 0; px < W; ++px)
            level[static_cast<size_t>(px)] = static_cast<int>(
                std::min(std::max(blended[static_cast<size_t>(px)], 0.0f), kJetLevels - 1.0f));
        for (int px = 0; px < W; ++px) out[px] = table[level[static_cast<size_t>(px)]];
        if (has_nan)
            for (int px = 0; px < W; ++px)
                if (bad[static_cast<size_t>(px)]) out[px] = qRgba(0, 0, 0, 0);
        if (has_gaps)
            for (int px = 0; px < W; ++px)
                if (gap_pixel[static_cast<size_t>(px)]) out[px] = kNoDataRgb;
    }
    return image;
}
