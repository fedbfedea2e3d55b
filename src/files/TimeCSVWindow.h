#pragma once
#include <cstdint>

// Which samples of a channel the time CSV carries: from the sample at the start time
// up to, not including, the sample T_slow seconds later.
struct TimeCSVWindow {
    // The first check that failed, in the order they are made.
    enum class Fault {
        none,
        start_outside,  // the start index is below 0 or not below the channel's length
        end_outside,    // the end index is 0 or below, or not below the channel's length
        empty,          // both indices inside, but the window holds no sample (T_slow too short)
    };
    Fault fault = Fault::none;
    int64_t first_index = 0;  // valid when fault is none
    int64_t end_index = 0;    // one past the last sample; above first_index when fault is none
};

// Start index trunc(sampleRate x start_seconds), end index trunc(sampleRate x
// (start_seconds + T_slow)), each checked against num_samples before it is used, so
// that a huge or not-a-number time gives a fault rather than an overflow.
TimeCSVWindow time_csv_window(double sampleRate, int64_t num_samples, double start_seconds, double T_slow);
