/*
 * Reads the header of an EDF or BDF file as raw text and explains in one sentence what is wrong
 * with it. read() fills the fixed header, the signal count and the signal block, stopping at the
 * first part it cannot get and leaving the rest at its defaults. damage() then works from those
 * members and the file size, without opening the file again, and returns the first problem it
 * meets. Its checks are ordered so that later ones can rely on the lengths and numbers that
 * earlier ones established. The strict parsers decide what counts as a number or a date.
 */
#include "recording/EDFHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "recording/HeaderText.h"

namespace {

constexpr int kFixedBytes = 256;
constexpr int kSignalHeaderBytes = 256;

// Every field in file order, for naming the one that holds a bad character.
constexpr EDFHeader::Field kFixedFields[] = {
    EDFHeader::kVersion,        {"patient", 8, 80},      {"recording", 88, 80}, EDFHeader::kStartDate,
    EDFHeader::kStartTime,      EDFHeader::kHeaderBytes, EDFHeader::kReserved,  EDFHeader::kRecords,
    EDFHeader::kRecordDuration, EDFHeader::kSignalCount,
};
// Offsets are running sums of the widths, which add up to the 256 bytes of one signal: the
// reserved field starts at 224 and is 32 wide.
constexpr EDFHeader::Field kSignalFields[] = {
    EDFHeader::kLabel,       EDFHeader::kTransducer,  {"physical dimension", 96, 8},
    EDFHeader::kPhysicalMin, EDFHeader::kPhysicalMax, EDFHeader::kDigitalMin,
    EDFHeader::kDigitalMax,  EDFHeader::kPrefilter,   EDFHeader::kSamplesPerRecord,
    {"reserved", 224, 32},
};

// A byte count held in a double, whole when it fits.
std::string bytes_text(double v)
{
    // Converting a double beyond the range of long long is undefined, so values from 9e18 up take
    // the other path.
    return v < 9e18 ? std::to_string(static_cast<long long>(v)) : message_number(v);
}

std::vector<std::string> words_of(const std::string& s)
{
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// dd.mm.yy or hh.mm.ss: three two-digit numbers within their bounds, "." between.
bool is_clock_like(const std::string& s, int max0, int min1, int max1, int max2)
{
    if (s.size() != 8 || s[2] != '.' || s[5] != '.') return false;
    int parts[3];
    for (int p = 0; p < 3; ++p) {
        const char hi = s[static_cast<size_t>(3 * p)], lo = s[static_cast<size_t>(3 * p + 1)];
        // isdigit is undefined for negative values, which bytes above 127 become where char is
        // signed.
        if (!std::isdigit(static_cast<unsigned char>(hi)) || !std::isdigit(static_cast<unsigned char>(lo)))
            return false;
        parts[p] = (hi - '0') * 10 + (lo - '0');
    }
    // A max0 of 31 marks a date, whose day must be at least 1, while hour 00 is valid in a time.
    // Each part is checked on its own bounds only.
    return parts[0] <= max0 && parts[1] >= min1 && parts[1] <= max1 && parts[2] <= max2 &&
           (max0 != 31 || parts[0] >= 1);
}

// EDF+ dates are dd-MMM-yyyy with the month in capitals.
bool is_plus_date(const std::string& s)
{
    static const std::string months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
    if (s.size() != 11 || s[2] != '-' || s[6] != '-') return false;
    for (const size_t i : {0u, 1u, 7u, 8u, 9u, 10u})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int day = (s[0] - '0') * 10 + (s[1] - '0');
    const size_t month = months.find(s.substr(3, 3));
    // A match must start on a multiple of 3 to be a month: MAR is found at 6, but ANF, found at 1,
    // straddles JAN and FEB.
    return day >= 1 && day <= 31 && month != std::string::npos && month % 3 == 0;
}

}  // namespace

bool is_edf_start_date(const std::string& s) { return is_clock_like(s, 31, 1, 12, 99); }
bool is_edf_start_time(const std::string& s) { return is_clock_like(s, 23, 0, 59, 59); }

// Needs a header of at least 88 bytes, as substr throws when it starts past the end; damage()
// calls it only after checking for all 256. The patient field is judged first, so a problem there
// hides one in the recording field. "P7 X X X" is a patient field that passes.
std::optional<std::string> edf_plus_id_problem(const std::string& fixed)
{
    // EDF+ subfields: "code sex birthdate name ..." and "Startdate date ...".
    const std::vector<std::string> patient = words_of(fixed.substr(8, 80));
    if (patient.size() < 4 || (patient[1] != "M" && patient[1] != "F" && patient[1] != "X") ||
        (patient[2] != "X" && !is_plus_date(patient[2])))
        return "the patient field does not hold the EDF+ subfields code, sex (M, F or X), birthdate "
               "(dd-MMM-yyyy or X) and name";
    const std::vector<std::string> recording = words_of(fixed.substr(88, 80));
    if (recording.size() < 5 || recording[0] != "Startdate" ||
        (recording[1] != "X" && !is_plus_date(recording[1])))
        return "the recording field does not hold the EDF+ subfields Startdate, date (dd-MMM-yyyy or X), "
               "admin code, technician and equipment";
    return std::nullopt;
}

// The whole text is matched by hand before strtod converts it, because strtod alone would also
// take "inf", "nan", hexadecimal and a number followed by other text.
std::optional<double> parse_edf_number(const std::string& text)
{
    const std::string t = trim_blanks(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0, dots = 0;
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i)
        (t[i] == '.' ? dots : digits) += 1;
    // Refuses "." for having no digit and "1.2.3" for having two dots, while "5." and ".5" pass.
    if (digits == 0 || dots > 1) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const size_t exponent_start = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        // An "e" must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (i == exponent_start) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for a new one.
    errno = 0;
    const double v = std::strtod(t.c_str(), nullptr);
    // ERANGE is also reported for values too small for a double. Those come back finite and are
    // kept, while 1e999 becomes infinite and is refused.
    if (errno == ERANGE && !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int64_t> parse_edf_integer(const std::string& text)
{
    const std::string t = trim_blanks(text);
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // The first test catches an empty text and a lone sign. At most 18 characters always fit in 64
    // bits, so strtoll below cannot overflow.
    if (i == t.size() || t.size() > 18) return std::nullopt;
    for (; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    return std::strtoll(t.c_str(), nullptr, 10);
}

EDFHeader EDFHeader::read(const std::string& path, int64_t file_bytes, int max_signals)
{
    EDFHeader h;
    h.file_bytes = file_bytes;
    CFile f(std::fopen(path.c_str(), "rb"));
    if (!f) return h;
    // Sized for the full header and then cut to the bytes really read, so that fixed.size() tells
    // how much of it the file holds.
    h.fixed.resize(kFixedBytes);
    h.fixed.resize(std::fread(h.fixed.data(), 1, h.fixed.size(), f.get()));
    // Decided from the first byte alone, before the length check, so it is set for a truncated
    // file too.
    h.bdf = !h.fixed.empty() && static_cast<unsigned char>(h.fixed[0]) == 0xFF;
    if (h.fixed.size() < kFixedBytes) return h;
    const auto ns = parse_edf_integer(h.text(kSignalCount));
    // The count is bounded before it sizes the allocation below. On failure signal_count stays -1
    // and the signal block empty.
    if (!ns || *ns < 1 || *ns > max_signals) return h;
    h.signal_count = static_cast<int>(*ns);
    std::string block(static_cast<size_t>(h.signal_count) * kSignalHeaderBytes, '\0');
    // A short read leaves signal_block empty although signal_count is already set, so code using
    // the block must test the block itself.
    if (std::fread(block.data(), 1, block.size(), f.get()) == block.size()) h.signal_block = std::move(block);
    return h;
}

std::string EDFHeader::text(const Field& f) const
{
    if (fixed.size() < static_cast<size_t>(f.offset + f.width)) return {};
    return trim_blanks(fixed.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
}

std::string EDFHeader::text(const Field& f, int signal) const
{
    if (signal_block.empty() || signal < 0 || signal >= signal_count) return {};
    // The block holds one field for all signals, then the next field for all signals. With 3
    // signals, the physical minimum (offset 104, width 8) of signal 1 starts at 104 * 3 + 1 * 8 =
    // 320.
    const size_t at = static_cast<size_t>(f.offset) * static_cast<size_t>(signal_count) +
                      static_cast<size_t>(signal) * static_cast<size_t>(f.width);
    return trim_blanks(signal_block.substr(at, static_cast<size_t>(f.width)));
}

std::optional<std::string> EDFHeader::damage(int max_signals) const
{
    if (file_bytes == 0) return "the file is empty";
    static const std::string kEDFVersion = "0       ";
    // Split into two literals because a hex escape takes every hex digit that follows, and the B
    // would be read as part of it.
    static const std::string kBDFVersion = "\xFF"
                                           "BIOSEMI";
    const std::string version = fixed.substr(0, 8);
    // Only as many bytes as the file has are compared, so a file cut off after a few correct bytes
    // is reported below as truncated, not as another format.
    if (version != kEDFVersion.substr(0, version.size()) && version != kBDFVersion.substr(0, version.size()))
        return "not an EDF file (it does not begin with the version field of EDF or BDF)";
    if (fixed.size() < kFixedBytes)
        return "the file ends inside the EDF header (" + std::to_string(fixed.size()) + " of 256 bytes)";

    for (const Field& f : kFixedFields) {
        if (f.offset == kVersion.offset) continue;  // BDF's version starts with 0xFF
        if (!printable(fixed.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))))
            return "the " + std::string(f.name) + " field holds a character that is not printable ASCII";
    }
    // Fields are left-aligned: a number after a blank is refused, although it reads.
    for (const Field& f : {kHeaderBytes, kRecords, kRecordDuration, kSignalCount})
        if (fixed[static_cast<size_t>(f.offset)] == ' ')
            return "the " + std::string(f.name) + " field " + quoted(text(f)) + " begins with a blank";
    const auto ns = parse_edf_integer(text(kSignalCount));
    if (!ns || *ns < 1 || *ns > max_signals)
        return "the number of signals field " + quoted(text(kSignalCount)) +
               " is not a whole number from 1 to " + std::to_string(max_signals);
    const auto header_bytes = parse_edf_integer(text(kHeaderBytes));
    // With 3 signals this is 256 + 3 * 256 = 1024 bytes.
    const int64_t expected_header = kFixedBytes + *ns * kSignalHeaderBytes;
    if (!header_bytes || *header_bytes != expected_header)
        return "the header size field " + quoted(text(kHeaderBytes)) + " is not " +
               std::to_string(expected_header) + ", the size of a header with " + std::to_string(*ns) +
               " signals";
    const auto records = parse_edf_integer(text(kRecords));
    if (!records || *records < 1)
        return "the number of data records field " + quoted(text(kRecords)) +
               " is not a whole number of at least 1";
    const auto duration = parse_edf_number(text(kRecordDuration));
    // Zero passes here and is refused near the end, so that problems in the signal headers are
    // named first.
    if (!duration || !(*duration >= 0))
        return "the data record duration field " + quoted(text(kRecordDuration)) +
               " is not a number of seconds";
    if (!is_edf_start_date(fixed.substr(static_cast<size_t>(kStartDate.offset), 8)))
        return "the start date field " + quoted(text(kStartDate)) + " is not a date dd.mm.yy";
    if (!is_edf_start_time(fixed.substr(static_cast<size_t>(kStartTime.offset), 8)))
        return "the start time field " + quoted(text(kStartTime)) + " is not a time hh.mm.ss";
    if (file_bytes < expected_header)
        return "the file ends inside the signal headers (" + std::to_string(file_bytes) + " of " +
               std::to_string(expected_header) + " bytes)";
    // The file is long enough at this point, so an empty block means that reading it failed.
    if (signal_block.empty()) return "the signal headers cannot be read";

    const std::string reserved = text(kReserved);
    // rfind from position 0 tests only the start of the text, so "EDF+C" and "EDF+D" both count.
    const bool plus = reserved.rfind(bdf ? "BDF+" : "EDF+", 0) == 0;
    const std::string annotation_label = bdf ? "BDF Annotations" : "EDF Annotations";
    // Half the range of a signed sample, 2^23 for 24 bits and 2^15 for 16 bits. The highest
    // storable value is one less, hence the >= in the checks below.
    const int64_t digital_limit = bdf ? 8388608 : 32768;
    const int64_t max_record_bytes = bdf ? 15 << 20 : 10 << 20;  // EDFlib's limits
    int64_t record_bytes = 0;
    int annotation_signals = 0;
    for (int i = 0; i < signal_count; ++i) {
        const std::string who = "signal " + std::to_string(i) + " (" + quoted(text(kLabel, i)) + ")";
        for (const Field& f : kSignalFields) {
            // Same position as in text(), but the untrimmed bytes are checked.
            const size_t at = static_cast<size_t>(f.offset) * static_cast<size_t>(signal_count) +
                              static_cast<size_t>(i) * static_cast<size_t>(f.width);
            if (!printable(signal_block.substr(at, static_cast<size_t>(f.width))))
                return who + ": the " + f.name + " field holds a character that is not printable ASCII";
        }
        // In a file not marked as EDF+ or BDF+, a signal with this label is treated as an ordinary
        // one.
        const bool annotation = plus && text(kLabel, i) == annotation_label;
        annotation_signals += annotation ? 1 : 0;
        if (annotation && !text(kTransducer, i).empty())
            return who + ": the transducer type of an EDF+ annotation signal must be blank";
        if (annotation && !text(kPrefilter, i).empty())
            return who + ": the prefiltering field of an EDF+ annotation signal must be blank, not " +
                   quoted(text(kPrefilter, i));
        const auto pmin = parse_edf_number(text(kPhysicalMin, i));
        const auto pmax = parse_edf_number(text(kPhysicalMax, i));
        if (!pmin)
            return who + ": the physical minimum field " + quoted(text(kPhysicalMin, i)) + " is not a number";
        if (!pmax)
            return who + ": the physical maximum field " + quoted(text(kPhysicalMax, i)) + " is not a number";
        // Only equality is refused: a physical minimum above the maximum is accepted, unlike the
        // digital pair below, which must ascend.
        if (*pmin == *pmax)
            return who + ": the physical minimum and maximum are equal (" + message_number(*pmin) + ")";
        const auto dmin = parse_edf_integer(text(kDigitalMin, i));
        const auto dmax = parse_edf_integer(text(kDigitalMax, i));
        if (!dmin || *dmin < -digital_limit || *dmin >= digital_limit)
            return who + ": the digital minimum field " + quoted(text(kDigitalMin, i)) +
                   " is not a whole number the format can store";
        if (!dmax || *dmax < -digital_limit || *dmax >= digital_limit)
            return who + ": the digital maximum field " + quoted(text(kDigitalMax, i)) +
                   " is not a whole number the format can store";
        if (*dmin >= *dmax)
            return who + ": the digital minimum " + std::to_string(*dmin) +
                   " is not below the digital maximum " + std::to_string(*dmax);
        // For EDF this means exactly -32768 and 32767.
        if (annotation && (*dmin != -digital_limit || *dmax != digital_limit - 1))
            return who + ": an EDF+ annotation signal must span the whole digital range";
        const auto spr = parse_edf_integer(text(kSamplesPerRecord, i));
        if (!spr || *spr < 1)
            return who + ": the samples per data record field " + quoted(text(kSamplesPerRecord, i)) +
                   " is not a whole number of at least 1";
        // The cap keeps the sum small without hiding an oversized signal: in EDF, 10485760 samples
        // of 2 bytes already come to twice the record limit.
        record_bytes += std::min<int64_t>(*spr, max_record_bytes) * bytes_per_sample();
    }
    if (plus && annotation_signals == 0)
        return "the file is marked " + reserved.substr(0, 5) + " but has no annotation signal";
    if (record_bytes > max_record_bytes)
        return "a data record of " + std::to_string(record_bytes) + " bytes is larger than the " +
               std::to_string(max_record_bytes >> 20) + " MB that EDFlib reads";
    if (plus)
        if (auto problem = edf_plus_id_problem(fixed)) return problem;
    if (*duration == 0)
        return "the data record duration is 0 s, which EDF allows only for a file of annotations";

    // Both factors are bounded (records by 18 digits, record_bytes by 640 signals of 8
    // digits), but their product may not be: compare in double.
    const double data_bytes = static_cast<double>(file_bytes - expected_header);
    const double claimed = static_cast<double>(*records) * static_cast<double>(record_bytes);
    // The size must match exactly. Two EDF signals of 256 samples make records of 1024 bytes, so
    // 10 records need 10240 bytes after a 768-byte header, a file of 11008 bytes.
    if (data_bytes < claimed) {
        return "the data are shorter than the header claims: " + std::to_string(*records) +
               " data records of " + std::to_string(record_bytes) + " bytes need " + bytes_text(claimed) +
               " bytes after the header, the file holds " + bytes_text(data_bytes);
    }
    if (data_bytes > claimed) {
        return "the file is longer than its header claims: " + std::to_string(*records) +
               " data records of " + std::to_string(record_bytes) + " bytes are " + bytes_text(claimed) +
               " bytes after the header, the file holds " + bytes_text(data_bytes);
    }
    return std::nullopt;
}
