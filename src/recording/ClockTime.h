#pragma once
#include <chrono>
#include <string>
#include <vector>

// A moment of the recording's clock: EEGArray::start_clock and times after it. The
// EDF header gives the recording's local date and time without a zone, so these are
// read and written as that wall clock, never converted to another zone.
using ClockPoint = std::chrono::system_clock::time_point;

// ISO 8601 date and time to the millisecond, without a zone: "2026-12-19T10:15:02.500".
std::string iso_date_time(ClockPoint t);
// "2026-12-19".
std::string clock_date(ClockPoint t);

// The moment `seconds` after `origin`, to the nanosecond.
ClockPoint clock_after(ClockPoint origin, double seconds);

// An axis whose value v stands for the clock time origin + zero_s + v x seconds_per_unit
// (a DSA's minutes before its window's end: zero_s the end, 60 s per unit).
struct ClockAxis {
    ClockPoint origin;
    double zero_s = 0;
    double seconds_per_unit = 60;
};

// A tick of the time of day: its place in axis units and its text.
struct ClockTick {
    double value = 0;
    std::string text;
};

// Ticks at whole steps of the time of day (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15,
// 30 min; 1, 2, 3, 6, 12 h: the widest giving at least min_ticks) inside lo .. hi axis
// units. Texts "HH:MM" ("HH:MM:SS" for steps under a minute); where lo .. hi crosses
// midnight, the first tick and the first of each new day read "YYYY-MM-DD HH:MM".
std::vector<ClockTick> clock_ticks(const ClockAxis& axis, double lo, double hi, int min_ticks = 4);
