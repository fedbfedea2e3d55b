/*
 * Splits the bytes of an annotation signal into zero-terminated lists, and each list into an
 * onset, an optional duration and its texts. A list that cannot be read is counted as damaged and
 * skipped, so that the ones after it are still found. Numbers are checked for their shape before
 * they are converted, and texts leave as UTF-8 whatever the file held.
 */
#include "recording/TAL.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char kDurationMark = 0x15;
constexpr char kTextMark = 0x14;

// The cast matters: isdigit is undefined for negative values, which bytes above 0x7F have where
// char is signed.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "+12.5" (signed) or "12.5": digits with at most one "." between or after them.
bool well_formed(const std::string& t, bool signed_number)
{
    size_t i = 0;
    if (signed_number) {
        if (t.empty() || (t[0] != '+' && t[0] != '-')) return false;
        i = 1;
    }
    size_t digits = 0, dots = 0;
    for (; i < t.size(); ++i) {
        if (digit(t[i]))
            ++digits;
        else if (t[i] == '.' && dots == 0)
            ++dots;
        else
            return false;
    }
    // A sign or a "." alone has no digit and fails; the limit of 20 counts the digits on both
    // sides of the point.
    return digits > 0 && digits <= 20;
}

bool valid_utf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        // The smallest code that needs this many bytes. A longer form than necessary is refused by
        // it: C0 80 decodes to 0, below 0x80.
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. C3 A9 gives 3, then 3 x 64 + 0x29 = 0xE9.
        unsigned code = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) return false;
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<double> parse_tal_seconds(const std::string& text, bool signed_number)
{
    // strtod alone would also take leading spaces, exponents and "inf", so the shape is checked
    // first.
    if (!well_formed(text, signed_number)) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

std::optional<int64_t> parse_tal_ticks(const std::string& text)
{
    if (!well_formed(text, true)) return std::nullopt;
    const bool negative = text[0] == '-';
    // Integer arithmetic keeps decimal fractions exact. "+1.25" gives whole 1 and fraction 2 x
    // 1,000,000 + 5 x 100,000, together 12,500,000 ticks. Digits after the seventh decimal are
    // dropped, not rounded.
    int64_t whole = 0, fraction = 0, scale = 10'000'000;
    size_t i = 1;
    for (; i < text.size() && digit(text[i]); ++i) {
        if (whole > 100'000'000'000) return std::nullopt;  // beyond 3000 years
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size(); ++i)
            if (scale > 1) {
                scale /= 10;
                fraction += (text[i] - '0') * scale;
            }
    const int64_t ticks = whole * 10'000'000 + fraction;
    // The sign is applied last, so "-0.5" keeps it although its whole part is 0.
    return negative ? -ticks : ticks;
}

std::string utf8_or_latin1(const std::string& bytes, bool* was_latin1)
{
    if (was_latin1) *was_latin1 = false;
    if (valid_utf8(bytes)) return bytes;
    if (was_latin1) *was_latin1 = true;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Latin-1 codes equal Unicode's, so two bytes are enough: E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TALSlice parse_tal_slice(const unsigned char* bytes, size_t size)
{
    TALSlice out;
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    size_t pos = 0;
    bool first = true;
    while (pos < size) {
        if (data[pos] == '\0') {  // padding after the last TAL
            ++pos;
            continue;
        }
        const size_t end = data.find('\0', pos);
        if (end == std::string_view::npos) {  // runs to the end of the signal: no terminator
            ++out.damaged;
            break;
        }
        const std::string_view tal = data.substr(pos, end - pos);
        pos = end + 1;
        // Taken before any check can skip the list: a damaged first list still uses up the place
        // of the time-keeping one, while padding before it does not.
        const bool was_first = first;
        first = false;

        const size_t mark = tal.find(kTextMark);
        // The list is not empty here, since its first byte is not zero, so back() is valid. The
        // final mark it must have is what lets the search for texts below find an end each time.
        if (mark == std::string_view::npos || tal.back() != kTextMark) {
            ++out.damaged;
            continue;
        }
        const std::string_view timing = tal.substr(0, mark);
        const size_t split = timing.find(kDurationMark);
        // Without a duration mark, split is npos and substr takes the whole timing part.
        const std::string onset_text(timing.substr(0, split));
        // The time-keeping list of a record: "+onset\x14\x14", first in its signal.
        if (was_first && split == std::string_view::npos && tal.size() > mark + 1 &&
            tal[mark + 1] == kTextMark) {
            if (const auto ticks = parse_tal_ticks(onset_text)) {
                out.record_onset_ticks = ticks;
                // Texts after the empty one are annotations at the record's onset.
                if (tal.size() == mark + 2) continue;
            }
        }
        const auto onset = parse_tal_seconds(onset_text, true);
        std::optional<double> duration;
        bool sound = onset.has_value();
        // A duration mark must be followed by an unsigned number; an empty one makes the whole
        // list damaged, texts included.
        if (sound && split != std::string_view::npos) {
            duration = parse_tal_seconds(std::string(timing.substr(split + 1)), false);
            sound = duration.has_value();
        }
        if (!sound) {
            ++out.damaged;
            continue;
        }
        // The texts between the marks; the TAL ends with a mark.
        for (size_t at = mark + 1; at < tal.size();) {
            // One list may carry several texts; each becomes an entry with the same onset and
            // duration.
            const size_t next = tal.find(kTextMark, at);
            const std::string_view text = tal.substr(at, next - at);
            at = next + 1;
            if (text.empty()) continue;
            TALSlice::Entry e{*onset, duration, {}, false};
            e.text = utf8_or_latin1(std::string(text), &e.latin1);
            out.annotations.push_back(std::move(e));
        }
    }
    return out;
}
