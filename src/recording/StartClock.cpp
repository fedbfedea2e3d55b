/*
 * Decodes the start date and time from fixed positions in the header text. The two fields must
 * pass the EDF checks before their digits are read, because the digit reader checks nothing
 * itself. The recording field serves only to settle the century; when it gives no matching date,
 * the two-digit year decides alone.
 */
#include "recording/StartClock.h"

#include <sstream>

#include "recording/EDFHeader.h"

namespace {
int two_digits(const std::string& s, size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

// The year of an EDF+ "Startdate dd-MMM-yyyy ..." recording field with that day and
// month; none when the field holds no such date.
std::optional<int> plus_year(const std::string& recording, int day, int month)
{
    static const std::string months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    std::istringstream in(recording);
    std::string word, date;
    if (!(in >> word >> date) || word != "Startdate" || date.size() != 11 || date[2] != '-' || date[6] != '-')
        return std::nullopt;
    for (const size_t i : {0u, 1u, 7u, 8u, 9u, 10u})
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
    // Names start at multiples of three: "MAR" is found at 6, giving month 3, while "ANF" at 1
    // straddles two names and is refused.
    const size_t m = months.find(date.substr(3, 3));
    if (m == std::string::npos || m % 3 != 0 || static_cast<int>(m / 3 + 1) != month ||
        two_digits(date, 0) != day)
        return std::nullopt;
    return std::stoi(date.substr(7, 4));
}
}  // namespace

std::optional<std::chrono::system_clock::time_point> header_start_clock(const std::string& fixed)
{
    if (fixed.size() < 256) return std::nullopt;
    const std::string date = fixed.substr(168, 8), time = fixed.substr(176, 8);
    if (!is_edf_start_date(date) || !is_edf_start_time(time)) return std::nullopt;
    const int day = two_digits(date, 0), month = two_digits(date, 3), yy = two_digits(date, 6);
    // Without a full year, 85 becomes 1985 and 84 becomes 2084.
    const int year = plus_year(fixed.substr(88, 80), day, month).value_or(yy >= 85 ? 1900 + yy : 2000 + yy);
    const std::chrono::year_month_day ymd{std::chrono::year(year),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    // A full year must agree with the two digits: with yy = 24, 1924 passes and 2019 gives none.
    // ok() refuses days such as 31 April.
    if (!ymd.ok() || year % 100 != yy) return std::nullopt;
    using namespace std::chrono;
    return sys_days(ymd) + hours(two_digits(time, 0)) + minutes(two_digits(time, 3)) +
           seconds(two_digits(time, 6));
}
