#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The time-stamped annotation lists (TALs) of one annotation signal in one data
// record: "+onset[\x15duration]\x14text\x14...\x14\0", repeated, padded with \0.
struct TALSlice {
    struct Entry {
        double onset_s;
        std::optional<double> duration_s;
        std::string text;     // UTF-8
        bool latin1 = false;  // the bytes were no UTF-8 and were read as Latin-1
    };
    // The record's onset from its time-keeping TAL (the first TAL, whose first text is
    // empty), in 100 ns units; none when the slice does not start with one.
    std::optional<int64_t> record_onset_ticks;
    std::vector<Entry> annotations;
    int damaged = 0;  // TALs skipped: no terminator, an onset or duration that does not parse
};

TALSlice parse_tal_slice(const unsigned char* bytes, size_t size);

// EDF+ onsets: a sign, digits, and decimals after a "."; none for anything else.
std::optional<double> parse_tal_seconds(const std::string& text, bool signed_number);
std::optional<int64_t> parse_tal_ticks(const std::string& text);

// The bytes as UTF-8 when they are valid UTF-8, else each byte read as Latin-1.
std::string utf8_or_latin1(const std::string& bytes, bool* was_latin1 = nullptr);
