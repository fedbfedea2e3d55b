/*
 * Hands tests the locations set at build time through ORVANTA_ macros, which must be defined
 * wherever this is compiled.
 */
#include "support/TestPaths.h"

namespace testpaths {
std::filesystem::path sample_dir() { return ORVANTA_SAMPLE_DIR; }
std::filesystem::path sample_file() { return sample_dir() / "orvanta_sample.edf"; }
std::filesystem::path shared_edf_dir() { return ORVANTA_SHARED_EDF_DIR; }
std::filesystem::path cli_program() { return ORVANTA_CLI_PATH; }
std::filesystem::path sample_tool() { return ORVANTA_SAMPLE_TOOL; }
}  // namespace testpaths
