#pragma once
#include <string>

#include "spectral/TrendTable.h"

// The trend table as CSV, in the layout of the other tables (ASCII, commas, "\n"
// between lines and none after the last, numbers in number_text form). The header
// names every column with its unit:
//   Time (s), SEF50 (Hz), SEF<sefPercent> (Hz), SEF95 (Hz), Peak (Hz), Total <lo>-<top> Hz (dB),
//   <Band> <lo>-<hi> Hz (dB) for the five bands, <Band> (fraction) for the five, BSR (%)
// A value the row does not have is an empty field.
std::string trend_csv_text(const TrendTable& table);
