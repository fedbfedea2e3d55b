/*
 * Turns values into colours through a 256-entry table sampled from piecewise linear curves.
 * jet_rgb scales a value to an index, and jet_level clamps the index and reads the table, which is
 * built at the first lookup.
 */
#include "figure/JetColormap.h"

#include <cmath>

namespace {

struct Segment {
    double x, y;
};

// matplotlib's segment data for jet: each channel is piecewise linear in x.
constexpr Segment kRed[] = {{0, 0}, {0.35, 0}, {0.66, 1}, {0.89, 1}, {1, 0.5}};
constexpr Segment kGreen[] = {{0, 0}, {0.125, 0}, {0.375, 1}, {0.64, 1}, {0.91, 0}, {1, 0}};
constexpr Segment kBlue[] = {{0, 0.5}, {0.11, 1}, {0.34, 1}, {0.65, 0}, {1, 0}};

template <size_t N> double channel(const Segment (&seg)[N], double x)
{
    for (size_t i = 1; i < N; ++i) {
        // Needs x to rise along seg. For red at 0.505, the piece from 0.35 to 0.66 gives t = 0.5
        // and the result 0.5.
        if (x <= seg[i].x) {
            const double t = (x - seg[i - 1].x) / (seg[i].x - seg[i - 1].x);
            return seg[i - 1].y + t * (seg[i].y - seg[i - 1].y);
        }
    }
    return seg[N - 1].y;
}

// Float colour to byte as matplotlib does when it turns the table into pixels
// (truncation, so 0.5 becomes 127).
int to_byte(double v) { return static_cast<int>(v * 255.0); }

const std::array<QRgb, kJetLevels>& table()
{
    // C++ initialises a local static once, even when several threads arrive together.
    static const std::array<QRgb, kJetLevels> lut = [] {
        std::array<QRgb, kJetLevels> t{};
        for (int i = 0; i < kJetLevels; ++i) {
            const double x = static_cast<double>(i) / (kJetLevels - 1);
            t[i] = qRgb(to_byte(channel(kRed, x)), to_byte(channel(kGreen, x)), to_byte(channel(kBlue, x)));
        }
        return t;
    }();
    return lut;
}

}  // namespace

QRgb jet_level(int i)
{
    if (i < 0) i = 0;
    if (i >= kJetLevels) i = kJetLevels - 1;
    return table()[static_cast<size_t>(i)];
}

QRgb jet_rgb(double value, double lo, double hi)
{
    if (std::isnan(value)) return qRgba(0, 0, 0, 0);
    const double t = (value - lo) / (hi - lo);
    // Negated so that a NaN t, as from 0 / 0 when value, lo and hi are equal, also gets the lowest
    // colour.
    if (!(t >= 0)) return jet_level(0);
    if (t >= 1) return jet_level(kJetLevels - 1);
    // t is below 1 here, so the index stays within 255; t = 0.5 gives 128.
    return jet_level(static_cast<int>(t * kJetLevels));
}
