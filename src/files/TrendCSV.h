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
// then, for a table with artefact columns, Flat, Clipping, Amplitude, Muscle (0 or 1) and
// Artefacts (their count). A value the row does not have is an empty field. With the
// recording's start clock, a last column "Date-Time (ISO 8601)" gives each row's start
// as the time of day.
std::string trend_csv_text(const TrendTable& table, std::optional<ClockPoint> start_clock = std::nullopt);

// Both sides' tables row by row (the rows both have): Time (s), the left's columns
// led by "Left ", the right's led by "Right ", then per band "<Band> asymmetry
// (L-R)/(L+R)" of the two band powers (empty where either side has none), then the
// date-time column as trend_csv_text has it.
std::string bilateral_trend_csv_text(const TrendTable& left, const TrendTable& right,
                                     std::optional<ClockPoint> start_clock = std::nullopt);
