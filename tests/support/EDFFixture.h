#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A small EDF/EDF+ file written with EDFlib's writer for a test.
struct EDFSignalSpec {
    std::string label = "L1";
    int samples_per_record = 256;                         // with 1 s records, the sample rate in Hz
    std::function<double(long long sample_index)> value;  // physical value, uV
};

struct EDFFileSpec {
    std::vector<EDFSignalSpec> channels;  // not "signals": that is a Qt keyword
    int records = 10;
    double record_duration_s = 1.0;  // EDFlib supports whole and decimal durations
    bool edf_plus = true;
    double physical_min = -3200;
    double physical_max = 3200;
    // The header's start time: seconds after 2026-01-01 00:00:00 (less than a day).
    // Files of one case that follow each other start where the one before ends.
    int start_s = 0;
    int start_fraction_100ns = 0;  // EDF+ sub-second start
};

// EDFlib's writer stamps the current time unless told: a fixed start for every
// fixture, `start_s` after 2026-01-01 00:00:00 (less than a day).
void set_fixture_start(int handle, int start_s);

// Writes the file (throws std::runtime_error when EDFlib refuses). Digital range is
// -32768..32767, so physical values are quantised to (max - min) / 65535.
void write_edf(const std::filesystem::path& path, const EDFFileSpec& edf);

// A constant-value signal, handy where the exact value matters.
std::function<double(long long)> constant_signal(double value);

// Damaging a written file on purpose. Header fields are overwritten in place with
// text padded with blanks to the field's width (longer text is cut).
// A field of the fixed header: offset and width in bytes (e.g. 244, 8: record duration).
void set_header_field(std::string& bytes, int offset, int width, const std::string& text);
// Signal i's field, laid out as EDF does: the field starts at 256 + field_offset x ns
// + i x width, field_offset being the sum of the widths of the fields before it
// (label 0, physical min 104, max 112, digital min 120, max 128, samples per record 216).
void set_signal_field(std::string& bytes, int field_offset, int width, int signal, const std::string& text);
// Writes bytes as the whole file.
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
