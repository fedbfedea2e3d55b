/*
 * Builds a diverging colour scale by linear interpolation between fixed stops. The 256-entry table
 * is the single source of the colours, and the gradient for plots is made from it, so both show
 * the same colours.
 */
#include "plot/AsymmetryColormap.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {
struct Stop {
    double r, g, b;
};
// RdBu reversed: 11 evenly spaced stops from dark blue through white to dark red.
constexpr Stop kStops[] = {{5, 48, 97},     {33, 102, 172},  {67, 147, 195},  {146, 197, 222},
                           {209, 229, 240}, {247, 247, 247}, {253, 219, 199}, {244, 165, 130},
                           {214, 96, 77},   {178, 24, 43},   {103, 0, 31}};
constexpr int kStopCount = sizeof(kStops) / sizeof(kStops[0]);
}  // namespace

const std::array<QRgb, 256>& asymmetry_colour_table()
{
    // Computed once, on the first call, and then shared; the initialisation of a local static is
    // thread-safe.
    static const std::array<QRgb, 256> table = [] {
        std::array<QRgb, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0 * (kStopCount - 1);
            // The cap keeps s + 1 inside the stops: entry 255 gives x = 10, so s = 9 and f = 1,
            // which is exactly the last stop. Entry 0 gives the first.
            const int s = std::min(static_cast<int>(x), kStopCount - 2);
            const double f = x - s;
            const auto mix = [&](double a, double b) {
                return static_cast<int>(std::lround(a + f * (b - a)));
            };
            t[static_cast<size_t>(i)] =
                qRgb(mix(kStops[s].r, kStops[s + 1].r), mix(kStops[s].g, kStops[s + 1].g),
                     mix(kStops[s].b, kStops[s + 1].b));
        }
        return t;
    }();
    return table;
}

QCPColorGradient asymmetry_gradient()
{
    QCPColorGradient gradient;
    QMap<double, QColor> stops;
    const auto& table = asymmetry_colour_table();
    // Each table entry becomes a stop at i / 255, matching the 256 levels set below, so the plot
    // adds no visible blending of its own.
    for (int i = 0; i < 256; ++i) stops.insert(i * (1.0 / 255), QColor(table[static_cast<size_t>(i)]));
    gradient.setColorStops(stops);
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    gradient.setLevelCount(256);
    // Cells without a value (NaN) show the background instead of a colour that would read as data.
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}
