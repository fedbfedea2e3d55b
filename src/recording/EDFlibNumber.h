#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A header number as EDFlib reads it: the whole part and the decimals as two integers,
// added, the exponent applied by repeated multiplication. This can differ from strtod
// in the last bit; the lenient reader must scale samples exactly as EDFlib does.
double edflib_number(const std::string& text);

// A data record duration in EDFlib's unit of 100 ns: whole seconds and up to seven
// decimals taken as digits; none for a text that is no plain decimal number.
std::optional<int64_t> duration_ticks(const std::string& text);

constexpr int64_t kTicksPerSecond = 10'000'000;
