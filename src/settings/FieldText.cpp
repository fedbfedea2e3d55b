/*
 * Turns the text of a number field into a double or an int, or throws a FieldError that names the
 * field and quotes what was typed. The three readers share one path: number_part strips the text,
 * from_chars parses it, and refuse reports anything left over. read_truncated_field builds on
 * read_real_field, so it refuses the same texts and adds only the int range check. Messages quote
 * the text as typed, not the stripped part.
 */
#include "settings/FieldText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The text without surrounding blanks and without a leading "+" (from_chars takes
// "-" only). A "+" followed by another sign is kept, so that it is refused.
std::string_view number_part(std::string_view text)
{
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // " +40 " becomes "40", while "+-3" keeps its "+" and from_chars then stops at the first
    // character. A lone "+" is kept too, and refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

[[noreturn]] void refuse(std::string_view label, std::string_view text, std::string_view expected)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
    std::string reason = "expected ";
    reason.append(expected).append(", got \"").append(text).append("\"");
    std::string complaint = "is not ";
    complaint.append(expected);
    throw FieldError(std::string(label), std::string(text), std::move(reason), std::move(complaint));
}
}  // namespace

// The base class is initialised before the members, so what() is built from label and reason
// before they are moved from.
FieldError::FieldError(std::string label, std::string text, std::string reason, std::string complaint)
    : std::runtime_error(label + ": " + reason), label_(std::move(label)), text_(std::move(text)),
      reason_(std::move(reason)), complaint_(std::move(complaint))
{
    if (complaint_.empty()) complaint_ = reason_;
}

std::string FieldError::status_text() const
{
    std::string text = label_;
    text.append(": \"").append(text_).append("\" ").append(complaint_);
    return text;
}

// Returns the error instead of throwing it; the throw is left to the caller.
FieldError field_bound_error(std::string_view label, std::string_view text, const std::string& bound)
{
    std::string reason = "must be ";
    reason.append(bound).append(", got \"").append(text).append("\"");
    std::string complaint = "is out of range: it must be ";
    complaint.append(bound);
    return FieldError(std::string(label), std::string(text), std::move(reason), std::move(complaint));
}

double read_real_field(std::string_view label, std::string_view text)
{
    const std::string_view s = number_part(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars succeeds on "12abc" and merely stops at the "a", so the end pointer has to be
    // compared as well as the error code.
    if (s.empty() || end != s.data() + s.size()) refuse(label, text, "a number");
    if (ec == std::errc::result_out_of_range) {
        // from_chars refuses both ends of the range; a number too small to tell from
        // 0 is still a number, as strtod reads it.
        value = std::strtod(std::string(s).c_str(), nullptr);
    } else if (ec != std::errc()) {
        refuse(label, text, "a number");
    }
    // Catches "inf" and "nan", which from_chars accepts, and the infinity strtod gives for
    // "1e999".
    if (!std::isfinite(value)) refuse(label, text, "a finite number");
    return value;
}

int read_integer_field(std::string_view label, std::string_view text)
{
    const std::string_view s = number_part(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || end != s.data() + s.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        refuse(label, text, "a whole number");
    // from_chars consumes all the digits of a number that is too large, so "99999999999" passes
    // the check above and gets this more exact message.
    if (ec == std::errc::result_out_of_range) refuse(label, text, "a whole number that fits an int");
    return value;
}

int read_truncated_field(std::string_view label, std::string_view text)
{
    const double whole = std::trunc(read_real_field(label, text));
    // Must come before the cast, since converting a double outside int's range is undefined.
    // Truncating first lets 2147483647.9 through as 2147483647.
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()))
        refuse(label, text, "a number whose whole part fits an int");
    return static_cast<int>(whole);
}
