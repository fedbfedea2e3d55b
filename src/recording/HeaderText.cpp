#include "recording/HeaderText.h"

#include <algorithm>

#include "recording/TAL.h"

std::string header_text_utf8(const std::string& raw)
{
    std::string bytes = raw;
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    const std::string text = utf8_or_latin1(bytes);
    // C1 controls (U+0080 to U+009F) are C2 80 to C2 9F in UTF-8.
    std::string out;
    out.reserve(text.size());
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
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool is_printable_ascii(const std::string& raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 32 && c <= 126; });
}
