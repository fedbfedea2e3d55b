#pragma once
#include <QRgb>
#include <array>

// The "jet" colour map as matplotlib defines it (dark blue, blue, cyan, yellow, red,
// dark red) sampled into its 256-entry lookup table, so that colours match the
// reference figures level for level.
inline constexpr int kJetLevels = 256;

// Entry i of the lookup table (0 = dark blue (0, 0, 127), 255 = dark red (127, 0, 0)).
QRgb jet_level(int i);

// Colour of `value` with colour limits lo..hi: values below lo get the lowest colour,
// values above hi the highest, NaN is transparent. Linear in between, 256 levels.
QRgb jet_rgb(double value, double lo, double hi);
