/*
 * Turns an EDF or BDF header into the byte positions, scales and record count needed to decode the
 * data, and sorts what is wrong with it into two kinds. A problem that would leave positions,
 * scales or sizes in doubt throws EDFReadError; a lesser one becomes a sentence in the deviations
 * and reading goes on. The work runs in three passes over one shared EDFLayout, and their order
 * matters: the fixed header gives the EDF+ flags and header size, the signal headers use those
 * flags and add up the record size, and the last pass divides the file's data by that size.
 */
#include "recording/EDFLayout.h"

#include <algorithm>

#include "recording/EDFHeader.h"
#include "recording/EDFReader.h"
#include "recording/EDFlibNumber.h"
#include "recording/HeaderText.h"
#include "recording/TAL.h"

namespace {

// The signal headers are stored field by field, not signal by signal: a field for all signals
// comes before the next field. So a field's offset is multiplied by the signal count, and the
// signal number by the field's width. With 3 signals, the dimension (offset 96, width 8) of signal
// 2 starts at 96 x 3 + 2 x 8 = 304.
std::string raw_field(const EDFHeader& h, const EDFHeader::Field& f, int signal)
{
    const size_t at = static_cast<size_t>(f.offset) * static_cast<size_t>(h.signal_count) +
                      static_cast<size_t>(signal) * static_cast<size_t>(f.width);
    return h.signal_block.substr(at, static_cast<size_t>(f.width));
}

// "signals 0, 3 and 7" from a list of signal numbers.
std::string signal_list(const std::vector<int>& which)
{
    constexpr size_t kListed = 5;
    std::string out = which.size() == 1 ? "signal " : "signals ";
    // The " and " before the last number appears when the whole list fits; a longer list gets its
    // "and" from the count below. Seven signals numbered 0 to 6 give "signals 0, 1, 2, 3, 4 and 2
    // more".
    for (size_t i = 0; i < which.size() && i < kListed; ++i)
        out += (i == 0 ? "" : (i + 1 == which.size() ? " and " : ", ")) + std::to_string(which[i]);
    if (which.size() > kListed) out += " and " + std::to_string(which.size() - kListed) + " more";
    return out;
}

// Holds references to the caller's path and header, so it must not outlive them; the layout is its
// own and is filled step by step.
struct Reader {
    const std::string& path;
    const EDFHeader& h;
    EDFLayout out;

    // Being noreturn, it lets callers use a parsed value right after the check that refuses a bad
    // one.
    [[noreturn]] void refuse(const std::string& reason) const { throw EDFReadError(path, reason); }
    void deviate(const std::string& what) { out.deviations.push_back(what); }

    std::string text(const EDFHeader::Field& f) const { return h.text(f); }
    std::string text(const EDFHeader::Field& f, int i) const { return h.text(f, i); }
    // The number counts from 0 over all signals in the file, annotation signals included, so it
    // can differ from the index in out.signals.
    std::string who(int i) const
    {
        return "signal " + std::to_string(i) + " (" + quoted(text(EDFHeader::kLabel, i)) + ")";
    }

    // Checks the syntax alone; the callers check the range.
    int64_t integer_field(const EDFHeader::Field& f)
    {
        const auto v = parse_edf_integer(text(f));
        if (!v) refuse("the " + std::string(f.name) + " field " + quoted(text(f)) + " is not a whole number");
        return *v;
    }

    void read_fixed(int max_signals);
    void read_signals();
    void read_sizes();
};

void Reader::read_fixed(int max_signals)
{
    if (h.file_bytes == 0) refuse("the file is empty");
    const std::string version = h.fixed.substr(0, 8);
    // A file of fewer than 8 bytes can pass here if it starts like EDF; the length check below
    // then reports it as cut short.
    const bool edf_version = !version.empty() && version[0] == '0' &&
                             std::all_of(version.begin() + 1, version.end(), [](char c) { return c == ' '; });
    // The literal is split because a hex escape takes in every hex digit that follows, and the B
    // of BIOSEMI is one.
    if (!edf_version && !(h.bdf && version == "\xFF"
                                              "BIOSEMI"))
        refuse("not an EDF file (it does not begin with the version field of EDF or BDF)");
    // Everything below takes fields at set offsets in these 256 bytes, so this has to come first.
    if (h.fixed.size() < 256)
        refuse("the file ends inside the EDF header (" + std::to_string(h.fixed.size()) + " of 256 bytes)");
    out.bdf = h.bdf;

    const auto ns = parse_edf_integer(text(EDFHeader::kSignalCount));
    if (!ns || *ns < 1 || *ns > max_signals)
        refuse("the number of signals field " + quoted(text(EDFHeader::kSignalCount)) +
               " is not a whole number from 1 to " + std::to_string(max_signals));
    const int64_t header_bytes = integer_field(EDFHeader::kHeaderBytes);
    // 256 bytes for the fixed part and 256 for each signal: 3 signals make 1024. The field must
    // agree exactly, because the data are located from this size.
    out.header_bytes = 256 * (*ns + 1);
    if (header_bytes != out.header_bytes)
        refuse("the header size field " + quoted(text(EDFHeader::kHeaderBytes)) + " is not " +
               std::to_string(out.header_bytes) + ", the size of a header with " + std::to_string(*ns) +
               " signals");
    if (h.file_bytes < out.header_bytes)
        refuse("the file ends inside the signal headers (" + std::to_string(h.file_bytes) + " of " +
               std::to_string(out.header_bytes) + " bytes)");
    if (h.signal_block.empty()) refuse("the signal headers cannot be read");

    out.records = integer_field(EDFHeader::kRecords);
    // -1 is let through as "unknown" and stays in out.records until read_sizes replaces it with
    // the number of whole records found.
    if (out.records < 1 && out.records != -1)
        refuse("the number of data records field " + quoted(text(EDFHeader::kRecords)) +
               " is not a whole number of at least 1");
    out.duration_text = text(EDFHeader::kRecordDuration);
    // The text must satisfy both parsers, the one that gives 100 ns ticks and the general number
    // parser.
    const auto ticks = duration_ticks(out.duration_text);
    if (!ticks || !parse_edf_number(out.duration_text))
        refuse("the data record duration field " + quoted(out.duration_text) + " is not a number of seconds");
    out.duration_ticks = *ticks;

    const std::string reserved = text(EDFHeader::kReserved);
    const std::string mark = h.bdf ? "BDF+" : "EDF+";
    // Both tests look at the start of the field: "EDF+D" sets both flags, "EDF+C" sets plus alone.
    out.plus = reserved.rfind(mark, 0) == 0;
    out.discontinuous = reserved.rfind(mark + "D", 0) == 0;

    // What EDF asks of the fixed header but nothing here reads.
    for (const EDFHeader::Field& f :
         {EDFHeader::Field{"patient", 8, 80}, EDFHeader::Field{"recording", 88, 80}, EDFHeader::kReserved})
        if (!printable(h.fixed.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))))
            deviate("the " + std::string(f.name) +
                    " field holds bytes that are not printable ASCII (ignored)");
    if (!is_edf_start_date(h.fixed.substr(168, 8)))
        deviate("the start date " + quoted(h.fixed.substr(168, 8)) + " is not a date dd.mm.yy (not used)");
    if (!is_edf_start_time(h.fixed.substr(176, 8)))
        deviate("the start time " + quoted(h.fixed.substr(176, 8)) + " is not a time hh.mm.ss (not used)");
    // Looks at the raw first byte. These fields have already been parsed, so a leading blank is
    // reported but does no harm to the value.
    for (const EDFHeader::Field& f :
         {EDFHeader::kHeaderBytes, EDFHeader::kRecords, EDFHeader::kRecordDuration, EDFHeader::kSignalCount})
        if (h.fixed[static_cast<size_t>(f.offset)] == ' ')
            deviate("the " + std::string(f.name) + " field " + quoted(text(f)) + " begins with a blank");
}

void Reader::read_signals()
{
    const int ns = h.signal_count;
    const std::string annotation_label = h.bdf ? "BDF Annotations" : "EDF Annotations";
    // One past the largest value a sample can store: 16 bits hold -32768 to 32767 in EDF, 24 bits
    // hold -8388608 to 8388607 in BDF.
    const int64_t digital_limit = h.bdf ? 8388608 : 32768;
    const int bytes_per_sample = h.bdf ? 3 : 2;
    int annotation_signals = 0;
    for (int i = 0; i < ns; ++i)
        annotation_signals += out.plus && text(EDFHeader::kLabel, i) == annotation_label;
    // Must come before the loops below, which treat a signal as annotations only while plus is
    // set. The discontinuous mark goes too, since without annotation signals there are no record
    // onsets to place gaps by.
    if (out.plus && annotation_signals == 0) {
        deviate("it is marked " + text(EDFHeader::kReserved).substr(0, 5) +
                " but has no annotation signal (read as plain EDF)");
        out.plus = false;
        out.discontinuous = false;
    }
    if (out.plus)
        if (auto problem = edf_plus_id_problem(h.fixed)) deviate(*problem + " (not used)");

    // Text fields that nothing here reads: bad bytes in them are told once per field.
    const EDFHeader::Field text_fields[] = {EDFHeader::kLabel,
                                            EDFHeader::kTransducer,
                                            {"physical dimension", 96, 8},
                                            EDFHeader::kPrefilter,
                                            {"reserved", 224, 32}};
    // The label and the dimension are read as text: UTF-8, else Latin-1.
    const auto decoded = [](const EDFHeader::Field& f) { return f.offset == 0 || f.offset == 96; };
    for (const auto& f : text_fields) {
        std::vector<int> bad;
        // Both flags gather over all the bad signals of the field, so its single message describes
        // the worst of them: one Latin-1 text clears utf8, one control byte sets control.
        bool control = false, utf8 = true;
        for (int i = 0; i < ns; ++i) {
            const std::string raw = raw_field(h, f, i);
            if (printable(raw)) continue;
            bad.push_back(i);
            bool latin1 = false;
            (void)utf8_or_latin1(raw, &latin1);
            utf8 &= !latin1;
            // C1 controls only where the bytes are Latin-1: in UTF-8 they continue a character.
            control |= std::any_of(raw.begin(), raw.end(), [latin1](char c) {
                // Where char is signed, bytes from 0x80 up are negative and would pass the test
                // for less than 32.
                const auto b = static_cast<unsigned char>(c);
                return b < 32 || b == 127 || (latin1 && b >= 0x80 && b <= 0x9F);
            });
        }
        if (bad.empty()) continue;
        const std::string how = !decoded(f) || control ? "shown as \"?\""
                                : utf8                 ? "read as UTF-8"
                                                       : "read as Latin-1";
        deviate("the " + std::string(f.name) + " field of " + signal_list(bad) +
                " holds bytes that are not printable ASCII (" + how + ")");
    }
    // Numbers of the annotation signals with each oddity, gathered so that each kind is told in
    // one message after the loop.
    std::vector<int> transducer, prefilter, range;
    int64_t offset = 0;
    for (int i = 0; i < ns; ++i) {
        // Used for annotation signals as well, because a wrong count would shift every signal
        // after it. The upper limit of 2^30 keeps the count within an int and the byte sums well
        // within 64 bits.
        const auto samples_per_record = [&] {
            const auto spr = parse_edf_integer(text(EDFHeader::kSamplesPerRecord, i));
            if (!spr || *spr < 1 || *spr > (int64_t{1} << 30))
                refuse(who(i) + ": the samples per data record field " +
                       quoted(text(EDFHeader::kSamplesPerRecord, i)) +
                       " is not a whole number of at least 1");
            return *spr;
        };
        const bool annotation = out.plus && text(EDFHeader::kLabel, i) == annotation_label;
        const auto dmin = parse_edf_integer(text(EDFHeader::kDigitalMin, i));
        const auto dmax = parse_edf_integer(text(EDFHeader::kDigitalMax, i));
        // Annotation bytes are text and are never scaled, so a bad digital range, even one that
        // does not parse, is noted and not refused. The signal still takes up its bytes in the
        // record, so the offset moves on.
        if (annotation) {
            if (!text(EDFHeader::kTransducer, i).empty()) transducer.push_back(i);
            if (!text(EDFHeader::kPrefilter, i).empty()) prefilter.push_back(i);
            if (!dmin || !dmax || *dmin != -digital_limit || *dmax != digital_limit - 1) range.push_back(i);
            const int64_t spr = samples_per_record();
            out.annotations.push_back({offset, spr * bytes_per_sample});
            offset += spr * bytes_per_sample;
            continue;
        }
        const std::string pmin_text = text(EDFHeader::kPhysicalMin, i);
        const std::string pmax_text = text(EDFHeader::kPhysicalMax, i);
        // This parser decides whether the text is accepted; the stored value comes from
        // edflib_number further down.
        if (!parse_edf_number(pmin_text))
            refuse(who(i) + ": the physical minimum field " + quoted(pmin_text) + " is not a number");
        if (!parse_edf_number(pmax_text))
            refuse(who(i) + ": the physical maximum field " + quoted(pmax_text) + " is not a number");
        // The limits also make the later cast to int lossless.
        if (!dmin || *dmin < -digital_limit || *dmin >= digital_limit)
            refuse(who(i) + ": the digital minimum field " + quoted(text(EDFHeader::kDigitalMin, i)) +
                   " is not a whole number the format can store");
        if (!dmax || *dmax < -digital_limit || *dmax >= digital_limit)
            refuse(who(i) + ": the digital maximum field " + quoted(text(EDFHeader::kDigitalMax, i)) +
                   " is not a whole number the format can store");
        // The scale divides by the difference of the two, so equal values cannot be let through.
        if (*dmin >= *dmax)
            refuse(who(i) + ": the digital minimum " + std::to_string(*dmin) +
                   " is not below the digital maximum " + std::to_string(*dmax));
        const int64_t spr = samples_per_record();
        EDFLayout::Signal s;
        s.label = header_text_utf8(raw_field(h, EDFHeader::kLabel, i));
        s.dimension = header_text_utf8(raw_field(h, EDFHeader::Field{"physical dimension", 96, 8}, i));
        s.samples_per_record = static_cast<int>(spr);
        s.byte_offset = offset;
        s.phys_min = edflib_number(pmin_text);
        s.phys_max = edflib_number(pmax_text);
        // Equal limits would make the step per digital unit 0, and the offset is computed by
        // dividing by that step. A maximum below the minimum passes: it gives a negative step, an
        // inverted signal. The converted values are compared, as two different texts can give the
        // same number.
        if (s.phys_min == s.phys_max)
            refuse(who(i) + ": the physical minimum and maximum are equal (" + pmin_text + ")");
        s.dig_min = static_cast<int>(*dmin);
        s.dig_max = static_cast<int>(*dmax);
        out.signals.push_back(s);
        offset += spr * bytes_per_sample;
    }
    // The sum over all signals, annotations included. Two EDF signals of 256 samples followed by
    // 30 annotation samples lie at bytes 0, 512 and 1024, and the record is 1084 bytes long.
    out.record_bytes = offset;
    if (!transducer.empty())
        deviate("the transducer type of the annotation " + signal_list(transducer) +
                " is not blank (ignored)");
    if (!prefilter.empty())
        deviate("the prefiltering field of the annotation " + signal_list(prefilter) +
                " is not blank, as EDF+ "
                "requires, but " +
                quoted(text(EDFHeader::kPrefilter, prefilter[0])) + " (ignored)");
    if (!range.empty())
        deviate("the annotation " + signal_list(range) + " does not span the whole digital range (ignored)");
    // Past this point the record is at least one sample long, so read_sizes can divide by its
    // size.
    if (out.signals.empty()) refuse("no ordinary signal (the file holds only annotations)");
}

// Settles how many records to read by comparing the header's count with the data present. Say the
// header claims 10 records of 1000 bytes: 10300 bytes give 10 records and a note on the 300 left
// over, 9400 give 9 records and a note on the cut one, while 9000 or 11000 are refused.
void Reader::read_sizes()
{
    const int64_t data_bytes = h.file_bytes - out.header_bytes;
    const int64_t whole = data_bytes / out.record_bytes;
    const int64_t left = data_bytes % out.record_bytes;
    const std::string record_text = std::to_string(out.record_bytes) + "-byte data record";
    // Comes before the cases below, so a file claiming one record and holding part of it is
    // refused and not reduced to zero records.
    if (whole == 0)
        refuse("the data are shorter than the header claims: the file holds no whole " + record_text);
    if (out.records == -1) {
        deviate("the number of data records is -1 (unknown); the file holds " + std::to_string(whole) +
                " whole data records, which are read" +
                (left ? ", and " + std::to_string(left) + " bytes after them, which are ignored"
                      : std::string()));
        out.records = whole;
        return;
    }
    if (whole == out.records) {
        if (left)
            deviate("the file holds " + std::to_string(left) + " bytes after its last data record (ignored)");
        return;
    }
    // The remainder must be there: it shows that writing stopped inside the last record. A file
    // short by exactly one whole record contradicts its header and is refused below.
    if (whole == out.records - 1 && left > 0) {
        deviate("its last data record is cut short (" + std::to_string(left) + " of " +
                std::to_string(out.record_bytes) + " bytes) and is left out");
        out.records = whole;
        return;
    }
    if (whole < out.records)
        refuse("the data are shorter than the header claims: " + std::to_string(out.records) +
               " data records of " + std::to_string(out.record_bytes) + " bytes, the file holds " +
               std::to_string(data_bytes) + " bytes after the header");
    refuse("the file is longer than its header claims: " + std::to_string(out.records) + " data records of " +
           std::to_string(out.record_bytes) + " bytes, the file holds " + std::to_string(data_bytes) +
           " bytes after the header");
}

}  // namespace

EDFLayout read_leniently(const std::string& path, const EDFHeader& header, int max_signals)
{
    Reader r{path, header, {}};
    r.read_fixed(max_signals);
    r.read_signals();
    r.read_sizes();
    // A member of a local object is not moved implicitly on return, so without std::move the
    // vectors and strings would be copied.
    return std::move(r.out);
}
