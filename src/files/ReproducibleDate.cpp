/*
 * Supplies a repeatable time for outputs and stamps it into a finished PDF held in memory. The two
 * functions share no state; the caller passes the time on.
 */
#include "files/ReproducibleDate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings/Version.h"

std::time_t reproducible_time()
{
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        errno = 0;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // Refuses empty text, trailing characters, negative numbers and overflow (errno); each
        // falls back to the release date.
        if (errno == 0 && end != epoch && *end == '\0' && seconds >= 0)
            return static_cast<std::time_t>(seconds);
    }
    std::tm day{};
    if (std::sscanf(kOrvantaReleaseDate, "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3) return 0;
    // struct tm counts years from 1900 and months from 0; timegm then reads the day as midnight
    // UTC, whatever the local time zone.
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    return timegm(&day);
}

bool set_pdf_creation_date(char* pdf, std::size_t size, std::time_t when)
{
    static constexpr std::string_view key = "/CreationDate (D:";
    const std::string_view text(pdf, size);
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    const std::size_t digits = at + key.size();
    std::tm utc{};
    if (!gmtime_r(&when, &utc)) return false;
    char stamp[15];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc) != 14) return false;
    // All 14 places are checked before one is written, so a refusal leaves the PDF unchanged.
    for (std::size_t i = 0; i < 14; ++i)
        if (digits + i >= size || pdf[digits + i] < '0' || pdf[digits + i] > '9') return false;
    std::memcpy(pdf + digits, stamp, 14);
    return true;
}
