#pragma once
#include <string>

// A text field of an EDF header (label, physical dimension) as UTF-8: the bytes as
// UTF-8 when they are valid UTF-8, else each byte read as Latin-1, as annotation texts
// are read. Control characters (C0, DEL and C1) become "?", so that a console line
// cannot be garbled; blanks around the text are removed.
std::string header_text_utf8(const std::string& raw);

// Whether every byte is printable ASCII (32 to 126).
bool is_printable_ascii(const std::string& raw);
