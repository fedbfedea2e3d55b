#pragma once
#include <filesystem>

// A small four-channel case file ("L1", "L2", "R1", "R2", 256 Hz) of `seconds`
// seconds. Kept apart from Qt headers: Qt's `signals` keyword clashes with the EDF
// fixture's field of that name.
void write_case_file(const std::filesystem::path& path, int seconds);
