#pragma once
#include <QRgb>

// What a DSA shows where the recording has no data (a gap filled with zeros): a
// neutral grey that the jet colour map never takes (jet has no level with equal red,
// green and blue), so a gap never reads as silence or as any power.
inline constexpr QRgb kNoDataRgb = 0xFF8C8C8C;
