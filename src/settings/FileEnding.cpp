/*
 * Cuts a file name after its last dot and lower-cases the rest: "Plot.PNG" gives "png", and
 * "plot." gives an empty text.
 */
#include "settings/FileEnding.h"

#include <algorithm>
#include <cctype>

std::string output_file_ending(const std::string& outputFileName)
{
    const auto dot = outputFileName.rfind('.');
    std::string ending = dot == std::string::npos ? outputFileName : outputFileName.substr(dot + 1);
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}
