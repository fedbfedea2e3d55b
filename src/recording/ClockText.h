#pragma once
#include <chrono>
#include <string>

// "2026-12-19 10:12:03" for a header clock time (held as UTC, see StartClock.h), with
// hundredths of a second when the time has a fraction ("10:12:03.25").
std::string clock_text(std::chrono::system_clock::time_point clock);
