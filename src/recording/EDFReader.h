#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "recording/EDFAnnotation.h"

struct edf_hdr_struct;  // EDFlib's header, seen only by EDFReader.cpp
struct EDFHeader;

// Thrown when a file cannot be read as an EDF/EDF+ recording: missing or unreadable,
// not EDF, damaged header, discontinuous EDF+D, no ordinary signals, short data,
// header values that no recording can have. what() is "{path}: {reason}".
class EDFReadError : public std::runtime_error {
public:
    EDFReadError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason), reason_(reason)
    {
    }
    // The cause in words for the user, without the path.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The one wrapper around EDFlib. Opens a file read-only and gives each ordinary signal
// (annotation signals are hidden) as physical values. The file is closed when the
// reader goes, on every path: EDFlib holds only a small number of files open at once.
//
// EDFlib decides whether a file is acceptable and supplies every header value. Its
// sample reader costs about 59 ns a sample (it fetches a byte at a time through stdio;
// docs/performance.md), so by default the data records are read here in large blocks
// and converted with EDFlib's own formula and clamping; the values are the same to
// the bit. When the record layout in the header cannot be matched to what EDFlib
// reports, EDFlib's reader is used instead.
//
// When EDFlib refuses a file for a format error or for being discontinuous, the header
// is read again leniently (read_leniently): what does not touch the samples is
// accepted, each deviation becoming one warning, and the records are decoded here
// with EDFlib's conversion. Every EDF+ file (EDF+C as well as EDF+D) is placed by the
// onsets of its records: contiguous it reads as continuous, gaps are filled with
// zeros, records that overlap or go backwards are refused. EDF+D onsets are read when
// the file is opened; EDF+C onsets come with the samples, so a gap or an overlap in an
// EDF+C file shows (as zeros and a warning, or as EDFReadError) only in read_all, or
// in read_time_keeping, which reads the onsets without the samples.
class EDFReader {
public:
    // What any recording can have; a header outside these is damaged, and is refused
    // before anything is sized from it. Signals at 1 Hz are common (respiration,
    // temperature, markers) and one sample per 30 or 60 s record is seen (trends,
    // hypnograms stored as signals): the floor is one sample in 1000 s. EEG amplifiers
    // sample at up to tens of kHz: the ceiling is 1 MHz. Records last 1 to 60 s in
    // practice and a whole file in one record is seen: a record lasts at most a day.
    static constexpr double kMinSampleRateHz = 1e-3;
    static constexpr double kMaxSampleRateHz = 1e6;
    static constexpr double kMaxRecordDurationS = 86400;

    struct Signal {
        std::string label;      // UTF-8, blanks around it removed
        double sample_rate_hz;  // samples per record / record duration
        int64_t num_samples;    // samples of this signal in the file (with the zeros of gaps once read)
        std::string dimension;  // the physical dimension, UTF-8, blanks around it removed
        // Physical values (the file's unit) of the digital minimum and maximum, and of
        // one digital step: where a clipped sample lies.
        double phys_at_dig_min = 0, phys_at_dig_max = 0, phys_step = 0;
    };

    enum class Decoding {
        blocks,  // whole data records read in large blocks, converted here
        edflib,  // edfread_physical_samples, signal by signal
    };

    // Throws EDFReadError when EDFlib refuses the file or its header makes no sense.
    explicit EDFReader(const std::string& path, Decoding decoding = Decoding::blocks);
    ~EDFReader();
    EDFReader(const EDFReader&) = delete;
    EDFReader& operator=(const EDFReader&) = delete;

    const std::vector<Signal>& signals() const { return signals_; }
    // The decoding in use: blocks falls back to edflib for an unexpected layout.
    Decoding decoding() const { return decoding_; }
    // Whether EDFlib refused the file and the lenient reader reads it.
    bool lenient() const { return lenient_; }
    // Seconds of the file's time axis: its records and the gaps between them.
    double duration_s() const;
    // "{path}: {deviation}" for each way in which the file departs from EDF/EDF+ and is
    // read anyway, and for annotations that are skipped or read as Latin-1.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // The EDF+ annotations (not the time-keeping ones), onsets from the file's first
    // sample. Complete once read_all has run (EDF+D files: from the start).
    const EDFAnnotations& annotations() const { return annotations_; }
    // The zero-filled stretches of the gaps between records, as (first sample, length)
    // in samples of signal 0 from the file's first sample. Complete once read_all has run.
    std::vector<std::pair<int64_t, int64_t>> gap_spans() const;
    // When the file's first sample was recorded: the header's start date and time
    // (see header_start_clock) plus the first record's onset (the EDF+ sub-second
    // start); none when the header's date or time is not valid.
    std::optional<std::chrono::system_clock::time_point> start_clock() const;

    // Receives the next n physical values of signal s in a scratch buffer that it may
    // change; the buffer is reused after it returns. Runs of one signal come in order.
    using Sink = std::function<void(int s, double* values, int64_t n)>;

    // Reads the annotation signals alone (no samples): the annotations, the record
    // onsets, and with them the gaps and each signal's num_samples that read_all would
    // give. Refuses what read_all refuses before any sample (data shorter than the
    // header says, records that overlap); a no-op once run, and read_all then skips them.
    void read_time_keeping();

    // Reads every signal from its start, in blocks of at most a few hundred kB, so
    // that the caller can place (and scale) the values while they are in cache.
    // Throws EDFReadError when the file yields fewer samples than its header claims.
    void read_all(const Sink& sink);
    // All of every signal, one array each.
    std::vector<std::vector<double>> read_all();
    // Samples first .. first + count - 1 of signal s (the zeros of gaps counted, as
    // read_all gives them), to the sink in order; the same values as read_all, read
    // from the records that hold them. Throws EDFReadError as read_all does, and
    // std::out_of_range for a range beyond the signal.
    void read_range(int s, int64_t first, int64_t count, const Sink& sink);

private:
    // How one ordinary signal sits in a data record, and EDFlib's conversion.
    struct RawSignal {
        int64_t byte_offset = 0;  // within a data record
        int samples_per_record = 0;
        double bitvalue = 0;  // physical units per digital step
        double offset = 0;    // digital offset, physical = bitvalue * (offset + digital)
        int dig_min = 0, dig_max = 0;
    };

    // What the plausibility checks need of a signal, from EDFlib or the lenient header.
    struct Scale {
        std::string label;
        int64_t samples_per_record, samples_in_file;
        double phys_min, phys_max;
        int dig_min, dig_max;
    };
    void check_plausible(const std::vector<Scale>& signals, const std::string& duration_text,
                         int64_t duration_ticks, int bytes_per_sample) const;
    bool match_layout(const edf_hdr_struct& hdr, const EDFHeader& header);
    void open_leniently(int edflib_code);
    void place_record(int64_t record, int64_t onset_ticks);
    void finish_placing();
    int64_t first_record_onset_ticks() const;
    void read_annotations();
    void check_data_length() const;
    bool annotations_readable();
    void take_tals(int64_t record, size_t k, const unsigned char* bytes, size_t size);
    void finish_annotations();
    // Zeros of a signal in the gaps up to and including the one before `record`.
    int64_t gap_samples(int64_t record, int samples_per_record) const;
    // Records first_record .. end_record - 1; only signal `only` when it is not -1.
    void read_blocks(const Sink& sink, int only = -1, int64_t first_record = 0, int64_t end_record = -1);
    void read_with_edflib(const Sink& sink, int only = -1);

    std::string path_;
    int handle_ = -1;
    Decoding decoding_;
    std::vector<Signal> signals_;
    // Block decoding only.
    std::vector<RawSignal> raw_;
    int bytes_per_sample_ = 2;
    int64_t header_bytes_ = 0;
    int64_t record_bytes_ = 0;
    int64_t records_ = 0;
    int64_t file_bytes_ = 0;
    int64_t duration_ticks_ = 0;
    // Where the EDF+ annotation signals lie in a data record: byte offset and size.
    std::vector<std::pair<int64_t, int64_t>> annotation_slices_;
    bool lenient_ = false;
    bool discontinuous_ = false;
    bool annotations_read_ = false;
    std::string fixed_header_;  // the 256 bytes of the fixed header
    // Where the records placed so far end, and the gaps they left (100 ns).
    struct Placing {
        int64_t expected = 0, missing = 0, gaps = 0, tolerance = 0;
    } placing_;
    // With gaps: the time missing before each record, summed from the start (100 ns).
    std::vector<int64_t> gap_before_;
    EDFAnnotations annotations_;
    // What the annotation lists showed, told once all are read.
    struct TALTally {
        int64_t damaged = 0, latin1 = 0, untimed = 0;
        std::optional<int64_t> first_onset;
    } tally_;
    std::vector<std::string> warnings_;
};
