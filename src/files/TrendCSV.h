#pragma once
#include <optional>
#include <string>

#include "recording/ClockTime.h"

#include "spectral/TrendTable.h"

// The trend table as CSV, in the layout of the other tables (ASCII, commas, "\n"
// between lines and none after the last, numbers in number_text form). The header
// names every column with its unit:
//   Time (s), SEF50 (Hz), SEF<sefPercent> (Hz), SEF95 (Hz), Peak (Hz), Total <lo>-<top> Hz (dB),
//   <Band> <lo>-<hi> Hz (dB) for the five bands, <Band> (fraction) for the five, BSR (%)
// A value the row does not have is an empty field. With the recording's start clock, a
// last column "Date-Time (ISO 8601)" gives each row's start as the time of day.
std::string trend_csv_text(const TrendTable& table, std::optional<ClockPoint> start_clock = std::nullopt);
