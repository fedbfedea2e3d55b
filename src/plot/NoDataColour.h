#pragma once
#include <QRgb>

// The neutral colour of DSA cells that hold no data (epochs masked as artefact): a
// mid grey, outside both the jet and the asymmetry colour maps.
inline constexpr QRgb kNoDataColour = 0xff9a9a9a;
