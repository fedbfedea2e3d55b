#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The header of an EDF or BDF file as the text of its fields, read without EDFlib. It
// serves the checks that EDFlib does not make, the layout of a data record for block
// decoding, and naming the field that made EDFlib refuse a file. Reading it costs the
// fixed header and the signal headers (256 bytes each), never the data.
struct EDFHeader {
    // A field of the fixed header, or of the signal headers. A signal field's offset is
    // in units of the signal count: the field of signal i starts at
    // 256 + offset * signal_count + i * width.
    struct Field {
        const char* name;
        int offset;
        int width;
    };
    static constexpr Field kVersion{"version", 0, 8};
    static constexpr Field kStartDate{"start date", 168, 8};
    static constexpr Field kStartTime{"start time", 176, 8};
    static constexpr Field kHeaderBytes{"header size", 184, 8};
    static constexpr Field kReserved{"reserved", 192, 44};
    static constexpr Field kRecords{"number of data records", 236, 8};
    static constexpr Field kRecordDuration{"data record duration", 244, 8};
    static constexpr Field kSignalCount{"number of signals", 252, 4};

    static constexpr Field kLabel{"label", 0, 16};
    static constexpr Field kTransducer{"transducer type", 16, 80};
    static constexpr Field kPrefilter{"prefiltering", 136, 80};
    static constexpr Field kPhysicalMin{"physical minimum", 104, 8};
    static constexpr Field kPhysicalMax{"physical maximum", 112, 8};
    static constexpr Field kDigitalMin{"digital minimum", 120, 8};
    static constexpr Field kDigitalMax{"digital maximum", 128, 8};
    static constexpr Field kSamplesPerRecord{"samples per data record", 216, 8};

    std::string fixed;         // the fixed header: 256 bytes, fewer when the file is shorter
    std::string signal_block;  // signal_count x 256 bytes; empty when they cannot be read
    int signal_count = -1;     // the number of signals field, -1 when not 1 to max_signals
    int64_t file_bytes = 0;
    bool bdf = false;  // 24-bit samples (version byte 0xFF "BIOSEMI")

    // Reads the header of a file of file_bytes bytes. Never throws: what cannot be read
    // stays empty. A signal count above max_signals (EDFlib's limit) is not read further.
    static EDFHeader read(const std::string& path, int64_t file_bytes, int max_signals);

    // A field's text with the blanks around it removed; empty when it was not read.
    std::string text(const Field& f) const;
    std::string text(const Field& f, int signal) const;
    int bytes_per_sample() const { return bdf ? 3 : 2; }

    // Why EDFlib refused this file, naming the first field that breaks the format as a
    // reader sees it (an empty file, not EDF, a field that is no number, data shorter
    // than the header claims); none when every field checked here is sound.
    std::optional<std::string> damage(int max_signals) const;
};

// A number field as EDF writes it: an optional sign, digits with at most one ".", and an
// optional exponent, nothing else; none for any other text and for values beyond double.
std::optional<double> parse_edf_number(const std::string& text);
// A whole-number field: an optional sign and digits only.
std::optional<int64_t> parse_edf_integer(const std::string& text);

// The start date dd.mm.yy and time hh.mm.ss fields (8 bytes each) as EDF requires them.
bool is_edf_start_date(const std::string& field);
bool is_edf_start_time(const std::string& field);
// What breaks the EDF+ subfields of the patient and recording fields of a fixed
// header (256 bytes); none when both are sound.
std::optional<std::string> edf_plus_id_problem(const std::string& fixed);
