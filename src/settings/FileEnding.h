#pragma once
#include <string>

// The output ending: the lower-cased text after the last "." of the name, or the
// whole name when it has no ".".
std::string output_file_ending(const std::string& outputFileName);
