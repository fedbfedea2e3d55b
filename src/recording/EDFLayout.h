#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct EDFHeader;

// Where each signal lies in a data record and how its samples become physical values,
// from the header as the lenient reader takes it.
struct EDFLayout {
    struct Signal {
        std::string label;      // UTF-8 (UTF-8 or Latin-1 in the file)
        std::string dimension;  // physical dimension, UTF-8
        int samples_per_record = 0;
        int64_t byte_offset = 0;  // within a data record
        double phys_min = 0, phys_max = 0;
        int dig_min = 0, dig_max = 0;
    };
    struct Slice {
        int64_t byte_offset = 0;  // within a data record
        int64_t bytes = 0;
    };
    std::vector<Signal> signals;     // the ordinary signals, in file order
    std::vector<Slice> annotations;  // the EDF+ annotation signals, in file order
    bool bdf = false;
    bool plus = false;           // EDF+ or BDF+ with an annotation signal
    bool discontinuous = false;  // marked EDF+D (BDF+D)
    int64_t header_bytes = 0;
    int64_t record_bytes = 0;
    int64_t records = 0;  // whole records to read
    std::string duration_text;
    int64_t duration_ticks = 0;  // 100 ns units
    // How the file departs from the rules of EDF/EDF+, each in words for the user,
    // with what the reader does about it.
    std::vector<std::string> deviations;
};

// Reads the layout of a file that EDFlib refused, accepting what does not touch the
// samples (see the README). Throws EDFReadError, with the reason, for what cannot be
// read safely: numbers that do not parse, sizes that contradict the file, no ordinary
// signal. Never allocates more than the header's own size.
EDFLayout read_leniently(const std::string& path, const EDFHeader& header, int max_signals);
