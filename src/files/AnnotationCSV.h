#pragma once
#include <optional>
#include <string>

#include "recording/ClockTime.h"

#include "recording/EDFAnnotation.h"

// The annotations as a CSV table: header "Onset (s),Duration (s),Text", then one line
// per annotation in the recording's order: its onset on the joined time axis, its
// duration (empty when the file gives none), and its text, quoted when it holds a
// comma, a quote, a line break or blanks at either end (quotes doubled inside).
// Numbers in number_text form; "\n" between lines and none after the last, as the
// other tables. With the recording's start clock, a last column "Date-Time (ISO 8601)"
// gives each onset as the time of day.
std::string annotation_csv_text(const EDFAnnotations& annotations,
                                std::optional<ClockPoint> start_clock = std::nullopt);

// The header of the tables' date-time column.
inline constexpr const char* kDateTimeColumn = "Date-Time (ISO 8601)";

// A CSV field: the text itself, or in quotes when CSV requires it.
std::string csv_field(const std::string& text);
