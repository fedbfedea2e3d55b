#pragma once
#include <filesystem>

// A small four-channel case file ("L1", "L2", "R1", "R2", 256 Hz) of `seconds` seconds.
// `start_s`: the header's start time, seconds after the fixtures' fixed start.
void write_case_file(const std::filesystem::path& path, int seconds, int start_s = 0);
