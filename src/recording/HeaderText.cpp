/*
 * Cleans and formats header text in two ways: field texts become UTF-8 with control characters
 * shown as "?", while quoted reduces a message's text to printable ASCII.
 */
#include "recording/HeaderText.h"

#include <algorithm>
#include <sstream>

#include "recording/TAL.h"

namespace {
bool printable_byte(char c) { return c >= 32 && c <= 126; }
}  // namespace

std::string header_text_utf8(const std::string& raw)
{
    std::string bytes = raw;
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    const std::string text = utf8_or_latin1(bytes);
    // C1 controls (U+0080 to U+009F) are C2 80 to C2 9F in UTF-8.
    std::string out;
    out.reserve(text.size());
    // C1 controls are sought only after the conversion, since in the raw bytes 0x80 to 0x9F may
    // belong to a valid character, such as 0x89 in C3 89.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return trim_blanks(out);
}

std::string trim_blanks(std::string_view s)
{
    const size_t first = s.find_first_not_of(' ');
    // An all-blank field gives an empty string.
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
