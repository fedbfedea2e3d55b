/*
 * Reads typed fields and refuses values outside their bounds. Parsing is left to the shared field
 * readers; the functions here add the range check and name the permitted range in the error.
 * Limits are inclusive.
 */
#include "render/RequestBounds.h"

#include <cmath>
#include <sstream>

#include "render/WindowFields.h"
#include "settings/FieldText.h"

namespace {
std::string range_text(double low, double high, std::string_view unit)
{
    std::string text = bound_text(low) + " to " + bound_text(high);
    if (!unit.empty()) text.append(" ").append(unit);
    return text;
}
}  // namespace

std::string bound_text(double value)
{
    // A stream's default six digits would show 1000000 as 1e+06, so whole values are printed as
    // integers. The 1e15 limit keeps the cast within long long.
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        std::ostringstream text;
        text << static_cast<long long>(value);
        return text.str();
    }
    std::ostringstream text;
    text << value;
    return text.str();
}

double read_start_time_field(std::string_view text)
{
    const double minutes = read_real_field(kStartTimeLabel, text);
    // Written as a negation so that NaN, which fails every comparison, is refused too. No lower
    // limit is checked here.
    if (!(minutes <= kMaxStartTimeMin))
        throw field_bound_error(kStartTimeLabel, text, "at most " + bound_text(kMaxStartTimeMin) + " min");
    return minutes;
}

double read_bounded_real_field(std::string_view label, std::string_view text, double low, double high,
                               std::string_view unit)
{
    const double value = read_real_field(label, text);
    if (!(value >= low && value <= high)) throw field_bound_error(label, text, range_text(low, high, unit));
    return value;
}

int read_bounded_integer_field(std::string_view label, std::string_view text, int low, int high,
                               std::string_view unit)
{
    const int value = read_integer_field(label, text);
    if (value < low || value > high) throw field_bound_error(label, text, range_text(low, high, unit));
    return value;
}

int read_bounded_truncated_field(std::string_view label, std::string_view text, double low, double high,
                                 std::string_view unit)
{
    const double value = read_real_field(label, text);
    // The bound applies to the number as typed, before truncation: with a high limit of 10, "10.5"
    // is refused although it would truncate to 10.
    if (!(value >= low && value <= high)) throw field_bound_error(label, text, range_text(low, high, unit));
    return read_truncated_field(label, text);
}
