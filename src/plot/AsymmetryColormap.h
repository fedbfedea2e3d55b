#pragma once
#include <QRgb>
#include <array>

class QCPColorGradient;

// The diverging colour map of the asymmetry display: blue where the right side has more
// power, white at 0 dB, red where the left has more (matplotlib's "RdBu_r" stops),
// sampled into 256 levels as the jet map is.
const std::array<QRgb, 256>& asymmetry_colour_table();
QCPColorGradient asymmetry_gradient();
