/*
 * Turns a voltage unit's text into a factor by dropping blanks, folding case and matching what
 * precedes the final "v".
 */
#include "recording/PhysicalUnit.h"

#include <algorithm>
#include <cctype>

std::optional<double> microvolts_per_unit(const std::string& dimension)
{
    std::string t;
    for (const char c : dimension)
        if (c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t.empty() || t.back() != 'v') return std::nullopt;
    const std::string prefix = t.substr(0, t.size() - 1);
    if (prefix.empty()) return 1e6;
    if (prefix == "m") return 1e3;
    // Micro sign (C2 B5) and Greek mu (CE BC) look alike but differ in bytes.
    if (prefix == "u" || prefix == "\xC2\xB5" || prefix == "\xCE\xBC") return 1.0;
    if (prefix == "n") return 1e-3;
    return std::nullopt;
}
