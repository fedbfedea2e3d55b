#include "recording/HeaderText.h"

#include <algorithm>
#include <sstream>

namespace {
bool printable_byte(char c) { return c >= 32 && c <= 126; }
}  // namespace

std::string trim_blanks(std::string_view s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool printable(std::string_view s) { return std::all_of(s.begin(), s.end(), printable_byte); }

std::string quoted(std::string text)
{
    for (char& c : text)
        if (!printable_byte(c)) c = '?';
    return "\"" + text + "\"";
}

std::string message_number(double value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}
