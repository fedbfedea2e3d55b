/*
 * Turns a double into text by taking the shortest scientific form from std::to_chars, splitting it
 * into sign, bare digits and exponent, and laying these out again as plain or scientific. NaN, the
 * infinities and both zeros return early, so the splitting code meets finite nonzero values only.
 * number_text wraps append_number_text, which keeps what its argument already holds.
 */
#include "files/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

void append_number_text(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    if (value == 0.0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e-05" or "4e+01".
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const char* end = res.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[20];
    int ndigits = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[ndigits++] = *p;
    // p sits on 'e'; the exponent follows with its sign (the buffer is not terminated).
    ++p;
    const bool negative_exponent = *p == '-';
    int e = 0;
    // from_chars accepts no leading plus, so the sign is read apart and skipped.
    std::from_chars(p + 1, end, e);
    if (negative_exponent) e = -e;

    if (e >= -4 && e <= 15) {
        if (e < 0) {
            out += "0.";
            // 1.2e-04 has digits 12 and e = -4: three zeros go in, giving 0.00012.
            out.append(static_cast<size_t>(-e - 1), '0');
            out.append(digits, static_cast<size_t>(ndigits));
        } else if (ndigits > e + 1) {
            out.append(digits, static_cast<size_t>(e + 1));
            out += '.';
            out.append(digits + e + 1, static_cast<size_t>(ndigits - e - 1));
        } else {
            // 2e+03 has one digit and e = 3: three zeros reach the point, giving 2000.0.
            out.append(digits, static_cast<size_t>(ndigits));
            out.append(static_cast<size_t>(e + 1 - ndigits), '0');
            out += ".0";
        }
        return;
    }

    out += digits[0];
    if (ndigits > 1) {
        out += '.';
        out.append(digits + 1, static_cast<size_t>(ndigits - 1));
    }
    out += e < 0 ? "e-" : "e+";
    const int mag = e < 0 ? -e : e;
    if (mag < 10) out += '0';
    out += std::to_string(mag);
}

std::string number_text(double value)
{
    std::string out;
    append_number_text(out, value);
    return out;
}
