#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// What the lenient reader does with the texts of a header when it reads them and when
// it tells the user about them.

// A text field of an EDF header (label, physical dimension) as UTF-8: the bytes as
// UTF-8 when they are valid UTF-8, else each byte read as Latin-1, as annotation texts
// are read. Control characters (C0, DEL and C1) become "?", so that a console line
// cannot be garbled; blanks around the text are removed.
std::string header_text_utf8(const std::string& raw);

// `s` without its leading and trailing blanks (EDF pads its fields with spaces).
std::string trim_blanks(std::string_view s);

// Whether every byte is printable ASCII (32 to 126), as EDF wants of its header.
bool printable(std::string_view s);

// `text` in quotes, with the bytes that would garble a console line shown as "?".
std::string quoted(std::string text);

// A number in a message, as a stream prints it: at most six significant digits
// ("0.5", "1e+06"). Tables use files/NumberText instead.
std::string message_number(double value);

// A C file closed when it goes.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, FileCloser>;
