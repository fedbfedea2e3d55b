#pragma once
#include <chrono>
#include <optional>
#include <string>

// The start date and time of an EDF/BDF fixed header (256 bytes) as a point in time.
// EDF carries no time zone: the clock time is held as if it were UTC, so formatting
// the point in UTC gives the clock time the header shows. The two-digit year is read
// as 1985 to 2084 (EDF's rule); an EDF+ "Startdate dd-MMM-yyyy" in the recording field
// with the same day and month gives the year in full. None when the date or the time
// is not valid (a day the month lacks included).
std::optional<std::chrono::system_clock::time_point> header_start_clock(const std::string& fixed_header);
