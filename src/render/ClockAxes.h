#pragma once
#include <optional>

#include "recording/ClockTime.h"

class DSADisplay;

// "Clock Time" needs the time of the recording's first sample. Without it (no
// recording, or a header whose start date or time is not valid) reports "Unable to
// label the time axes with the time of day: the first file's header gives no valid
// start date and time." (error) and returns false; the output is then not made.
// True when Clock Time is off or can be used.
bool check_clock_time(DSADisplay& renderer);

// The clock of a time axis whose 0 lies window_end_s seconds after the first sample,
// seconds_per_unit seconds per axis unit; none when Clock Time is off or unusable.
std::optional<ClockAxis> clock_axis_at(const DSADisplay& renderer, double window_end_s,
                                       double seconds_per_unit = 60);
