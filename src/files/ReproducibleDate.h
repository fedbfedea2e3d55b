#pragma once
#include <cstddef>
#include <ctime>

// The time that outputs carry inside them (a PDF's creation date): SOURCE_DATE_EPOCH
// when the environment sets it to a whole number of seconds, else the day this
// version was released, so that one version makes the same bytes on every run.
std::time_t reproducible_time();

// Overwrites the digits of a PDF's "/CreationDate (D:YYYYMMDDHHmmSS" with `when` in
// UTC, in place: same length, so the cross-reference offsets stay true. Returns
// whether the entry was found.
bool set_pdf_creation_date(char* pdf, std::size_t size, std::time_t when);
