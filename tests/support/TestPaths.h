#pragma once
#include <filesystem>

namespace testpaths {
std::filesystem::path sample_dir();      // the generated sample recording
std::filesystem::path sample_file();     // the 60-minute sample, one file
std::filesystem::path shared_edf_dir();  // third-party EDF files beside the repo
std::filesystem::path cli_program();     // the built orvanta-cli
std::filesystem::path sample_tool();     // the built sample generator
}  // namespace testpaths
