#pragma once
#include <optional>
#include <string>

// Microvolts in one unit of a physical dimension (UTF-8) that names a voltage: "V",
// "mV", "uV", "µV" (micro sign or Greek mu) and "nV", in any case, with or without a
// blank between the prefix and "V". None for anything else (blank, "DegC", "%").
std::optional<double> microvolts_per_unit(const std::string& dimension);
