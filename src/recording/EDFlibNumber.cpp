/*
 * Turns the text of header numbers into values in two independent, stateless ways. edflib_number
 * builds a double in a fixed order (whole part, decimals, exponent), because each rounding can
 * change the last bit; it has no failure result, so text that starts with no number gives 0.
 * duration_ticks stays in integers, so nothing is rounded, and it refuses text that it cannot
 * consume to the end.
 */
#include "recording/EDFlibNumber.h"

#include <cctype>
#include <limits>

namespace {

// The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
// have.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The leading integer of text from `at` (after blanks and a sign), as int arithmetic
// that wraps like EDFlib's, which never meets more than 8 digits in a field.
int leading_integer(const std::string& text, size_t at)
{
    while (at < text.size() && text[at] == ' ') ++at;
    int sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) sign = text[at++] == '-' ? -1 : 1;
    unsigned value = 0;
    for (; at < text.size() && digit(text[at]); ++at)
        value = value * 10u + static_cast<unsigned>(text[at] - '0');
    return static_cast<int>(value) * sign;
}

}  // namespace

double edflib_number(const std::string& text)
{
    double value = leading_integer(text, 0);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // The sign is read again for the decimals, since a whole part of 0 loses it: "-0.5" gives 0
    // here, then -5 / 10.
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
    size_t dot = std::string::npos, exponent = std::string::npos;
    int decimals = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'e' || c == 'E') {
            exponent = i;
            break;
        }
        if (!digit(c) && c != '.') break;
        // A second dot ends the number: "1.2.3" reads as 1.2.
        if (dot != std::string::npos) {
            if (!digit(c)) break;
            ++decimals;
        }
        if (c == '.' && dot == std::string::npos) dot = i;
    }
    if (decimals > 0) {
        double fraction = static_cast<double>(leading_integer(text, dot + 1) * sign);
        int divisor = 1;
        for (int d = 0; d < decimals; ++d) divisor *= 10;
        fraction /= divisor;
        value += fraction;
    }
    if (exponent != std::string::npos && exponent > 0 && exponent + 1 < text.size()) {
        size_t e = exponent + 1;
        int exp_sign = 1;
        if (text[e] == '+')
            ++e;
        else if (text[e] == '-') {
            exp_sign = -1;
            ++e;
        }
        if (e < text.size()) {
            const int n = leading_integer(text, e);
            // Beyond a few hundred steps the value is 0 or infinite either way.
            for (int k = 0; k < n && k < 400; ++k) value = exp_sign > 0 ? value * 10 : value / 10;
        }
    }
    return value;
}

std::optional<int64_t> duration_ticks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '+') ++i;
    int64_t whole = 0;
    size_t digits = 0;
    for (; i < text.size() && digit(text[i]); ++i, ++digits) {
        if (whole > std::numeric_limits<int64_t>::max() / kTicksPerSecond / 10) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    int64_t fraction = 0;
    int64_t scale = kTicksPerSecond;
    if (i < text.size() && text[i] == '.') {
        // Each decimal is worth a tenth of the one before: "0.25" gives 2,000,000 + 500,000 ticks.
        // Digits after the seventh are consumed but dropped, not rounded.
        for (++i; i < text.size() && digit(text[i]); ++i, ++digits)
            if (scale > 1) {
                scale /= 10;
                fraction += (text[i] - '0') * scale;
            }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // Refuses empty text and a lone ".", and leftovers such as "1e3" or a minus sign; ".5" passes.
    if (digits == 0 || i != text.size()) return std::nullopt;
    return whole * kTicksPerSecond + fraction;
}
