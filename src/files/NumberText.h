#pragma once
#include <string>

// The text of a number in every CSV file: the shortest digit string that reads back
// to the same double, laid out by its decimal exponent e (value = d.ddd x 10^e):
//   -4 <= e <= 15  plain, at least one digit after the point: "0.0", "40.0", "-2000.0"
//   otherwise      scientific, point after the first digit (none for a single digit),
//                  signed exponent of at least two digits: "1e-05", "1.5e+16"
// Negative zero is "-0.0"; NaN and the infinities are "nan", "inf" and "-inf".
std::string number_text(double value);

// Appends number_text(value) to `out` without a temporary string.
void append_number_text(std::string& out, double value);
