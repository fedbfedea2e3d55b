#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// What the lenient reader does with the texts of a header when it reads them and when
// it tells the user about them.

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
