#include "recording/EDFReader.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "recording/EDFHeader.h"
#include "recording/EDFLayout.h"
#include "recording/EDFlibNumber.h"
#include "recording/HeaderText.h"
#include "recording/StartClock.h"
#include "recording/TAL.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// EDFlib keeps one table of open files for the process, without a lock, and refuses
// a file it holds open: readers made on several threads at once (artefact detection,
// frames painted ahead) hold this from opening until a block reader has given the file
// back.
std::mutex edflib_table;

// Why EDFlib refused a file. For format and read errors EDFlib says no more, so the
// header is read here to name the field at fault.
std::string refusal_reason(const std::string& path, int64_t file_bytes, int code)
{
    if (code == EDFLIB_FILE_CONTAINS_FORMAT_ERRORS || code == EDFLIB_FILE_READ_ERROR) {
        if (auto damage = EDFHeader::read(path, file_bytes, EDFLIB_MAXSIGNALS).damage(EDFLIB_MAXSIGNALS))
            return *damage;
    }
    switch (code) {
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
        return "the header breaks a rule of EDF/EDF+ that EDFlib checks (for example in the EDF+ patient, "
               "recording or annotation fields)";
    case EDFLIB_FILE_IS_DISCONTINUOUS:
        return "a discontinuous EDF+D recording (its data records have gaps), which is not read";
    case EDFLIB_MALLOC_ERROR:
        return "out of memory";
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
        return "no such file";
    case EDFLIB_MAXFILES_REACHED:
        return "too many files open";
    case EDFLIB_FILE_READ_ERROR:
        return "read error";
    case EDFLIB_FILE_ALREADY_OPENED:
        return "file already open";
    default:
        return "EDFlib error " + std::to_string(code);
    }
}

bool is_bdf(int filetype) { return filetype == EDFLIB_FILETYPE_BDF || filetype == EDFLIB_FILETYPE_BDFPLUS; }

// Samples per edfread_physical_samples call: 64 Ki (512 kB of doubles), large next
// to the per-call cost and small enough to stay in cache for the caller.
constexpr int64_t kEDFlibBlockSamples = int64_t{1} << 16;
// Bytes of data records read and decoded at a time (at least one record): their
// values, four times the bytes, stay in cache for the caller.
constexpr int64_t kBlockBytes = int64_t{128} << 10;

}  // namespace

EDFReader::EDFReader(const std::string& path, Decoding decoding) : path_(path), decoding_(decoding)
{
    // A folder or a device is no recording; EDFlib would try to open it.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw EDFReadError(path, "a folder, not a file");
    if (!std::filesystem::is_regular_file(path, ec)) throw EDFReadError(path, "not a regular file");
    file_bytes_ = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec) throw EDFReadError(path, ec.message());

    // The header struct holds room for 640 signals (~150 kB): keep it off the stack.
    auto hdr = std::make_unique<edf_hdr_struct>();
    std::unique_lock lock(edflib_table);
    if (edfopen_file_readonly(path.c_str(), hdr.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
        lock.unlock();
        const int code = hdr->filetype;
        if (code != EDFLIB_FILE_CONTAINS_FORMAT_ERRORS && code != EDFLIB_FILE_IS_DISCONTINUOUS)
            throw EDFReadError(path, refusal_reason(path, file_bytes_, code));
        open_leniently(code);
        return;
    }
    handle_ = hdr->handle;

    // From here on the file is open, and a throwing constructor runs no destructor:
    // close before every throw.
    try {
        const EDFHeader header = EDFHeader::read(path, file_bytes_, EDFLIB_MAXSIGNALS);
        fixed_header_ = header.fixed;
        bytes_per_sample_ = is_bdf(hdr->filetype) ? 3 : 2;
        std::vector<Scale> scales;
        for (int s = 0; s < hdr->edfsignals; ++s) {
            const auto& p = hdr->signalparam[s];
            scales.push_back({trim_blanks(p.label), p.smp_in_datarecord, p.smp_in_file, p.phys_min,
                              p.phys_max, p.dig_min, p.dig_max});
        }
        check_plausible(scales, header.text(EDFHeader::kRecordDuration), hdr->datarecord_duration,
                        bytes_per_sample_);
        duration_ticks_ = hdr->datarecord_duration;
        records_ = hdr->datarecords_in_file;
        signals_.reserve(static_cast<size_t>(hdr->edfsignals));
        for (int s = 0; s < hdr->edfsignals; ++s) {
            const auto& p = hdr->signalparam[s];
            const double rate = static_cast<double>(p.smp_in_datarecord) *
                                static_cast<double>(EDFLIB_TIME_DIMENSION) /
                                static_cast<double>(hdr->datarecord_duration);
            signals_.push_back({trim_blanks(p.label), rate, p.smp_in_file, trim_blanks(p.physdimension),
                                p.phys_min, p.phys_max, (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min)});
        }
        if (decoding_ == Decoding::blocks && !match_layout(*hdr, header)) decoding_ = Decoding::edflib;
        // Annotations are read from the record layout; without a sound one there are none.
        if (decoding_ == Decoding::edflib && !match_layout(*hdr, header)) annotation_slices_.clear();
    } catch (...) {
        edfclose_file(handle_);
        throw;
    }
    // Blocks are read without EDFlib: its slot is given back at once, so that several
    // readers of one file (one per channel) can be open together.
    if (decoding_ == Decoding::blocks) {
        edfclose_file(handle_);
        handle_ = -1;
    }
}

// EDFlib refused the file: its header is read leniently and its records decoded here.
void EDFReader::open_leniently(int edflib_code)
{
    const EDFHeader header = EDFHeader::read(path_, file_bytes_, EDFLIB_MAXSIGNALS);
    const EDFLayout layout = read_leniently(path_, header, EDFLIB_MAXSIGNALS);
    fixed_header_ = header.fixed;
    lenient_ = true;
    decoding_ = Decoding::blocks;
    bytes_per_sample_ = layout.bdf ? 3 : 2;
    header_bytes_ = layout.header_bytes;
    record_bytes_ = layout.record_bytes;
    records_ = layout.records;
    duration_ticks_ = layout.duration_ticks;
    discontinuous_ = layout.discontinuous;
    std::vector<Scale> scales;
    for (const auto& s : layout.signals)
        scales.push_back({s.label, s.samples_per_record, s.samples_per_record * records_, s.phys_min,
                          s.phys_max, s.dig_min, s.dig_max});
    check_plausible(scales, layout.duration_text, duration_ticks_, bytes_per_sample_);
    for (const auto& s : layout.signals) {
        RawSignal r;
        r.byte_offset = s.byte_offset;
        r.samples_per_record = s.samples_per_record;
        r.dig_min = s.dig_min;
        r.dig_max = s.dig_max;
        // As EDFlib computes them when it opens a file.
        r.bitvalue = (s.phys_max - s.phys_min) / (s.dig_max - s.dig_min);
        r.offset = s.phys_max / r.bitvalue - s.dig_max;
        raw_.push_back(r);
        const double rate = static_cast<double>(s.samples_per_record) * static_cast<double>(kTicksPerSecond) /
                            static_cast<double>(duration_ticks_);
        signals_.push_back({s.label, rate, s.samples_per_record * records_, s.dimension, s.phys_min,
                            s.phys_max, r.bitvalue});
    }
    for (const auto& a : layout.annotations) annotation_slices_.emplace_back(a.byte_offset, a.bytes);
    for (const auto& d : layout.deviations) warnings_.push_back(path_ + ": " + d + ".");
    if (layout.deviations.empty() && !discontinuous_)
        warnings_.push_back(path_ + ": EDFlib refuses it (" +
                            refusal_reason(path_, file_bytes_, edflib_code) + "); read leniently.");
    // EDF+D: the record onsets are needed before anything is sized by the file.
    if (discontinuous_) read_annotations();
}

// Places data record r at its onset (100 ns): every EDF+ file is read by the onsets of
// its records, which EDFlib does not check when it skips the annotations. A record
// that starts later than the one before ends leaves a gap, filled with zeros so that
// the time axis stays true; one that starts earlier is refused.
void EDFReader::place_record(int64_t r, int64_t onset)
{
    if (r == 0) {
        placing_.expected = onset;
        // Onsets written to fewer decimals than the record duration are off by a little:
        // within half a sample of the fastest signal a record follows the one before.
        int max_spr = 1;
        for (const auto& raw : raw_) max_spr = std::max(max_spr, raw.samples_per_record);
        placing_.tolerance = duration_ticks_ / (2 * static_cast<int64_t>(max_spr));
    }
    const int64_t tolerance = placing_.tolerance;
    const int64_t expected = placing_.expected;
    if (onset != expected && std::abs(onset - expected) <= tolerance) onset = expected;
    if (onset < expected)
        throw EDFReadError(path_, "data record " + std::to_string(r) + " starts at " +
                                      message_number(static_cast<double>(onset) / kTicksPerSecond) +
                                      " s, before the one before it ends (" +
                                      message_number(static_cast<double>(expected) / kTicksPerSecond) +
                                      " s): its records overlap or go backwards");
    if (onset > expected) {
        ++placing_.gaps;
        placing_.missing += onset - expected;
        // Zeros for a gap cost memory that nothing in the file pays for: far more of
        // them than samples means a damaged onset, not a pause.
        const double recorded_s =
            static_cast<double>(records_) * static_cast<double>(duration_ticks_) / kTicksPerSecond;
        const double missing_s = static_cast<double>(placing_.missing) / kTicksPerSecond;
        if (missing_s > 10 * recorded_s)
            throw EDFReadError(path_, "the gaps between its data records, " + message_number(missing_s) +
                                          " s or more in all, are more than ten times the " +
                                          message_number(recorded_s) + " s recorded");
        if (gap_before_.empty()) gap_before_.assign(static_cast<size_t>(records_), 0);
    }
    if (!gap_before_.empty()) gap_before_[static_cast<size_t>(r)] = placing_.missing;
    placing_.expected = onset + duration_ticks_;
}

// Once every record is placed: what the onsets showed, and the signals' lengths with
// the zeros of the gaps.
void EDFReader::finish_placing()
{
    const std::string plus = bytes_per_sample_ == 3 ? "BDF+" : "EDF+";
    if (placing_.gaps == 0) {
        if (discontinuous_)
            warnings_.push_back(path_ + ": it is marked " + plus +
                                "D (discontinuous), but its data records follow each other without gaps; "
                                "read as continuous.");
        return;
    }
    const std::string marked = discontinuous_ ? "it is marked " + plus + "D and its"
                                              : "it is marked " + plus + "C (continuous), but its";
    warnings_.push_back(path_ + ": " + marked + " data records leave " + std::to_string(placing_.gaps) +
                        (placing_.gaps == 1 ? " gap" : " gaps") + " of " +
                        message_number(static_cast<double>(placing_.missing) / kTicksPerSecond) +
                        " s in all; each channel holds zeros there, so that the time axis stays true.");
    for (size_t s = 0; s < signals_.size(); ++s)
        signals_[s].num_samples += gap_samples(records_ - 1, raw_[s].samples_per_record);
}

std::vector<std::pair<int64_t, int64_t>> EDFReader::gap_spans() const
{
    std::vector<std::pair<int64_t, int64_t>> spans;
    if (gap_before_.empty() || raw_.empty()) return spans;
    const int spr = raw_.front().samples_per_record;
    for (int64_t r = 0; r < records_; ++r) {
        const int64_t before = gap_samples(r - 1, spr), length = gap_samples(r, spr) - before;
        if (length > 0) spans.emplace_back(r * spr + before, length);
    }
    return spans;
}

std::optional<std::chrono::system_clock::time_point> EDFReader::start_clock() const
{
    const auto clock = header_start_clock(fixed_header_);
    if (!clock) return std::nullopt;
    return *clock + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::nanoseconds(first_record_onset_ticks() * 100));
}

// The onset of the first data record from its time-keeping list, 0 without one: the
// first sample lies that long after the header's start time (the EDF+ sub-second start).
int64_t EDFReader::first_record_onset_ticks() const
{
    if (annotation_slices_.empty() || records_ < 1) return 0;
    const auto [offset, bytes] = annotation_slices_.front();
    if (bytes > (int64_t{1} << 20)) return 0;
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    const bool whole =
        ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(header_bytes_ + offset)) ==
        static_cast<ssize_t>(buffer.size());
    ::close(fd);
    if (!whole) return 0;
    return parse_tal_slice(buffer.data(), buffer.size()).record_onset_ticks.value_or(0);
}

int64_t EDFReader::gap_samples(int64_t record, int samples_per_record) const
{
    if (record < 0 || gap_before_.empty()) return 0;
    const long double ticks = static_cast<long double>(gap_before_[static_cast<size_t>(record)]);
    return std::llround(ticks * samples_per_record / static_cast<long double>(duration_ticks_));
}

double EDFReader::duration_s() const
{
    const int64_t gaps = gap_before_.empty() ? 0 : gap_before_.back();
    return static_cast<double>(records_ * duration_ticks_ + gaps) / static_cast<double>(kTicksPerSecond);
}

// Whether the annotation signals can be read; a header claiming lists longer than any
// is not believed, and the annotations are skipped with a warning.
bool EDFReader::annotations_readable()
{
    if (annotation_slices_.empty()) return false;
    constexpr int64_t kMaxSliceBytes = int64_t{1} << 20;
    for (const auto& slice : annotation_slices_)
        if (slice.second > kMaxSliceBytes) {
            warnings_.push_back(path_ + ": an annotation signal of " + std::to_string(slice.second) +
                                " bytes per data record is not read; its annotations are skipped.");
            // Without onsets the records are taken to follow each other.
            if (discontinuous_) finish_placing();
            return false;
        }
    return true;
}

// The lists of annotation signal k in data record `record`, which come in file order.
void EDFReader::take_tals(int64_t record, size_t k, const unsigned char* bytes, size_t size)
{
    TALSlice tals = parse_tal_slice(bytes, size);
    tally_.damaged += tals.damaged;
    if (k == 0) {
        if (record == 0) tally_.first_onset = tals.record_onset_ticks;
        // A record without an onset of its own is taken to follow the one before, as
        // EDF+C says; in EDF+D that is worth a warning.
        if (discontinuous_ && !tals.record_onset_ticks) ++tally_.untimed;
        place_record(record, tals.record_onset_ticks.value_or(record == 0 ? 0 : placing_.expected));
    }
    for (auto& e : tals.annotations) {
        tally_.latin1 += e.latin1;
        annotations_.push_back({e.onset_s, e.duration_s, std::move(e.text)});
    }
}

void EDFReader::finish_annotations()
{
    // Onsets count from the file's start time; its first sample is at the first
    // record's onset, usually 0.
    const double zero = static_cast<double>(tally_.first_onset.value_or(0)) / kTicksPerSecond;
    for (auto& a : annotations_) a.onset_s -= zero;
    if (tally_.damaged)
        warnings_.push_back(path_ + ": " + std::to_string(tally_.damaged) +
                            " damaged annotation lists (no terminator, or an onset or duration that does not "
                            "parse) are skipped.");
    if (tally_.untimed)
        warnings_.push_back(
            path_ + ": " + std::to_string(tally_.untimed) +
            " data records have no onset of their own; each is taken to follow the one before.");
    if (tally_.latin1)
        warnings_.push_back(path_ + ": " + std::to_string(tally_.latin1) +
                            " annotation texts are not UTF-8; they are read as Latin-1.");
    finish_placing();
}

// The annotations alone, one small read per record and annotation signal: for EDF+D,
// whose record onsets are needed before the samples, and for EDFlib's decoding.
void EDFReader::read_annotations()
{
    if (annotations_read_) return;
    annotations_read_ = true;
    if (!annotations_readable()) return;
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) throw EDFReadError(path_, "the data cannot be read");
    std::vector<unsigned char> buffer;
    for (int64_t r = 0; r < records_; ++r) {
        for (size_t k = 0; k < annotation_slices_.size(); ++k) {
            const auto [offset, bytes] = annotation_slices_[k];
            buffer.resize(static_cast<size_t>(bytes));
            const off_t at = static_cast<off_t>(header_bytes_ + r * record_bytes_ + offset);
            if (::pread(fd, buffer.data(), buffer.size(), at) != static_cast<ssize_t>(buffer.size())) {
                ::close(fd);
                throw EDFReadError(path_, "the data end early");
            }
            take_tals(r, k, buffer.data(), buffer.size());
        }
    }
    ::close(fd);
    finish_annotations();
}

// What EDFlib accepts but no recording can have. Every size the load allocates comes
// from these values, so they are checked against the file before anything is sized.
void EDFReader::check_plausible(const std::vector<Scale>& signals, const std::string& duration_text,
                                int64_t duration_ticks, int bytes_per_sample) const
{
    if (signals.empty()) throw EDFReadError(path_, "no ordinary signal (the file holds only annotations)");

    // EDFlib misreads numbers written with an exponent ("1e308" becomes 63308 s), so
    // the field is read here too and both readings must agree, to its 100 ns unit.
    const auto duration_s = parse_edf_number(duration_text);
    if (!duration_s || !(*duration_s > 0) || *duration_s > kMaxRecordDurationS)
        throw EDFReadError(path_, "the data record duration of " + duration_text +
                                      " s is not one a recording can have (above 0 s, at most " +
                                      message_number(kMaxRecordDurationS) + " s)");
    const double ticks_s = static_cast<double>(duration_ticks) / static_cast<double>(EDFLIB_TIME_DIMENSION);
    if (!(std::abs(*duration_s - ticks_s) <= 1.5e-7))
        throw EDFReadError(path_, "the data record duration field " + quoted(duration_text) +
                                      " is misread by EDFlib as " + message_number(ticks_s) +
                                      " s; it must be a plain decimal number");

    // Every sample takes at least two bytes in the file: a header that claims more
    // samples than the file can hold is damaged, and must not size our buffers.
    int64_t total_samples = 0;
    for (size_t s = 0; s < signals.size(); ++s) {
        const Scale& p = signals[s];
        const std::string who = "signal " + std::to_string(s) + " (" + quoted(p.label) + ")";
        if (p.samples_per_record <= 0 || p.samples_in_file < 0)
            throw EDFReadError(path_, who + " has no samples per data record");
        if (p.samples_in_file > file_bytes_ / bytes_per_sample - total_samples)
            throw EDFReadError(path_, "the header claims more samples than the file holds");
        total_samples += p.samples_in_file;

        const double rate_hz = static_cast<double>(p.samples_per_record) / ticks_s;
        if (!(rate_hz >= kMinSampleRateHz && rate_hz <= kMaxSampleRateHz))
            throw EDFReadError(
                path_, who + ": " + std::to_string(p.samples_per_record) + " samples per data record of " +
                           message_number(ticks_s) + " s make " + message_number(rate_hz) +
                           " Hz, not a rate a recording can have (" + message_number(kMinSampleRateHz) +
                           " Hz to " + message_number(kMaxSampleRateHz) + " Hz)");
        // As EDFlib converts: physical = bitvalue * (offset + digital).
        const double bitvalue = (p.phys_max - p.phys_min) / static_cast<double>(p.dig_max - p.dig_min);
        const double offset = p.phys_max / bitvalue - p.dig_max;
        if (!std::isfinite(bitvalue) || bitvalue == 0 || !std::isfinite(offset))
            throw EDFReadError(path_, who + ": the physical range " + message_number(p.phys_min) + " to " +
                                          message_number(p.phys_max) + " over the digital range " +
                                          std::to_string(p.dig_min) + " to " + std::to_string(p.dig_max) +
                                          " gives no finite scale");
        // No amplifier records values beyond a kilovolt in microvolts, nor resolves a
        // picovolt in volts: outside these, in any unit the header names, the scale is
        // damaged, and the spectra of its samples would overflow to inf or vanish to 0.
        constexpr double kMaxPhysical = 1e9, kMinStep = 1e-12;
        if (!(std::max(std::abs(p.phys_min), std::abs(p.phys_max)) <= kMaxPhysical) ||
            !(std::abs(bitvalue) >= kMinStep))
            throw EDFReadError(path_, who + ": the physical range " + message_number(p.phys_min) + " to " +
                                          message_number(p.phys_max) + " over the digital range " +
                                          std::to_string(p.dig_min) + " to " + std::to_string(p.dig_max) +
                                          " is outside anything an amplifier records (physical values within "
                                          "+-1e9 and a step of at least 1e-12 per digital unit)");
    }
}

EDFReader::~EDFReader()
{
    if (handle_ >= 0) {
        const std::lock_guard lock(edflib_table);
        edfclose_file(handle_);
    }
}

// Finds where each ordinary signal lies in a data record, from the raw signal
// headers. EDFlib has accepted the file, so the fields are well formed; anything that
// does not agree with EDFlib's view makes the caller use EDFlib's reader.
bool EDFReader::match_layout(const edf_hdr_struct& hdr, const EDFHeader& header)
{
    const int ns = header.signal_count;
    if (ns < hdr.edfsignals || header.signal_block.empty()) return false;

    const bool plus = hdr.filetype == EDFLIB_FILETYPE_EDFPLUS || hdr.filetype == EDFLIB_FILETYPE_BDFPLUS;
    const char* annotation_label = is_bdf(hdr.filetype) ? "BDF Annotations" : "EDF Annotations";
    int64_t byte_offset = 0;
    int next = 0;
    raw_.clear();
    annotation_slices_.clear();
    for (int i = 0; i < ns; ++i) {
        const std::string label = header.text(EDFHeader::kLabel, i);
        const auto spr = parse_edf_integer(header.text(EDFHeader::kSamplesPerRecord, i));
        if (!spr || *spr <= 0 || *spr > INT32_MAX) return false;
        if (plus && label == annotation_label)
            annotation_slices_.emplace_back(byte_offset, *spr * bytes_per_sample_);
        if (!(plus && label == annotation_label)) {
            if (next >= hdr.edfsignals) return false;
            const auto& p = hdr.signalparam[next];
            if (*spr != p.smp_in_datarecord || label != signals_[static_cast<size_t>(next)].label)
                return false;
            RawSignal r;
            r.byte_offset = byte_offset;
            r.samples_per_record = static_cast<int>(*spr);
            r.dig_min = p.dig_min;
            r.dig_max = p.dig_max;
            // As EDFlib computes them when it opens a file.
            r.bitvalue = (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min);
            r.offset = p.phys_max / r.bitvalue - p.dig_max;
            raw_.push_back(r);
            ++next;
        }
        byte_offset += *spr * bytes_per_sample_;
    }
    if (next != hdr.edfsignals) return false;
    header_bytes_ = 256 * (static_cast<int64_t>(ns) + 1);
    record_bytes_ = byte_offset;
    records_ = hdr.datarecords_in_file;
    return records_ >= 0 && raw_.front().samples_per_record * records_ == hdr.signalparam[0].smp_in_file;
}

void EDFReader::read_all(const Sink& sink)
{
    if (decoding_ == Decoding::edflib) read_annotations();
    if (decoding_ == Decoding::blocks)
        read_blocks(sink);
    else
        read_with_edflib(sink);
}

std::vector<std::vector<double>> EDFReader::read_all()
{
    std::vector<std::vector<double>> data(signals_.size());
    for (size_t s = 0; s < signals_.size(); ++s)
        data[s].reserve(static_cast<size_t>(signals_[s].num_samples));
    read_all([&data](int s, double* values, int64_t n) {
        data[static_cast<size_t>(s)].insert(data[static_cast<size_t>(s)].end(), values, values + n);
    });
    return data;
}

void EDFReader::check_data_length() const
{
    if (header_bytes_ + records_ * record_bytes_ > file_bytes_)
        throw EDFReadError(path_, "the data end early");
}

void EDFReader::read_time_keeping()
{
    // EDFlib checks the length itself when it opens a file it decodes.
    if (decoding_ == Decoding::blocks) check_data_length();
    read_annotations();
}

void EDFReader::read_range(int s, int64_t first, int64_t count, const Sink& sink)
{
    // The gaps, and with them the signals' lengths, are known once the onsets are read.
    read_time_keeping();
    if (s < 0 || static_cast<size_t>(s) >= signals_.size() || first < 0 || count < 0 ||
        first > signals_[static_cast<size_t>(s)].num_samples - count)
        throw std::out_of_range(path_ + ": no samples " + std::to_string(first) + " + " +
                                std::to_string(count) + " in signal " + std::to_string(s));
    if (count == 0) return;
    // Passes on only the wanted part of what the reading gives, in order.
    int64_t at = 0;  // sample index of the next value given
    const int64_t end = first + count;
    const Sink trimmed = [&](int signal, double* values, int64_t n) {
        const int64_t from = std::max(first, at), to = std::min(end, at + n);
        if (to > from) sink(signal, values + (from - at), to - from);
        at += n;
    };
    if (decoding_ == Decoding::blocks) {
        // Record r's samples follow the zeros of the gap before it, which begin at
        // r x samples per record + the zeros of the gaps before: the records that hold
        // first .. end - 1 are found by their starts, which only grow.
        const int spr = raw_[static_cast<size_t>(s)].samples_per_record;
        const auto start_of = [&](int64_t r) { return r * spr + gap_samples(r - 1, spr); };
        const auto first_after = [&](int64_t sample) {  // the first record that starts after it
            int64_t lo = 0, hi = records_;
            while (lo < hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (start_of(mid) <= sample)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        const int64_t first_record = std::max<int64_t>(first_after(first) - 1, 0);
        at = start_of(first_record);
        read_blocks(trimmed, s, first_record, first_after(end - 1));
    } else {
        read_with_edflib(trimmed, s);
    }
}

void EDFReader::read_blocks(const Sink& sink, int only, int64_t first_record, int64_t end_record)
{
    check_data_length();
    if (end_record < 0) end_record = records_;
    CFile f(std::fopen(path_.c_str(), "rb"));
    if (!f || ::fseeko(f.get(), header_bytes_ + first_record * record_bytes_, SEEK_SET) != 0)
        throw EDFReadError(path_, "the data cannot be read");
    const int64_t per_block = std::max<int64_t>(1, kBlockBytes / std::max<int64_t>(record_bytes_, 1));
    const int64_t block_records = std::min(per_block, std::max<int64_t>(end_record - first_record, 1));
    std::vector<unsigned char> raw(static_cast<size_t>(block_records * record_bytes_));
    int max_spr = 0;
    for (const auto& r : raw_) max_spr = std::max(max_spr, r.samples_per_record);
    std::vector<double> values(static_cast<size_t>(block_records * max_spr));
    // The annotations come from the same blocks, unless they were read before.
    const bool tals_here = !annotations_read_ && annotations_readable();
    annotations_read_ = true;
    for (int64_t first = first_record; first < end_record; first += per_block) {
        const int64_t n = std::min(per_block, end_record - first);
        if (std::fread(raw.data(), static_cast<size_t>(record_bytes_), static_cast<size_t>(n), f.get()) !=
            static_cast<size_t>(n))
            throw EDFReadError(path_, "the data end early");
        for (int64_t rec = 0; tals_here && rec < n; ++rec)
            for (size_t k = 0; k < annotation_slices_.size(); ++k)
                take_tals(first + rec, k, raw.data() + rec * record_bytes_ + annotation_slices_[k].first,
                          static_cast<size_t>(annotation_slices_[k].second));
        for (size_t s = 0; s < raw_.size(); ++s) {
            if (only >= 0 && static_cast<size_t>(only) != s) continue;
            const RawSignal& r = raw_[s];
            double* dst = values.data();
            for (int64_t rec = 0; rec < n; ++rec) {
                if (!gap_before_.empty()) {
                    const int64_t zeros = gap_samples(first + rec, r.samples_per_record) -
                                          gap_samples(first + rec - 1, r.samples_per_record);
                    if (zeros > 0) {
                        if (dst != values.data())
                            sink(static_cast<int>(s), values.data(), dst - values.data());
                        for (int64_t left = zeros; left > 0;) {
                            const int64_t k = std::min<int64_t>(left, static_cast<int64_t>(values.size()));
                            std::fill(values.begin(), values.begin() + k, 0.0);
                            sink(static_cast<int>(s), values.data(), k);
                            left -= k;
                        }
                        dst = values.data();
                    }
                }
                const unsigned char* p = raw.data() + rec * record_bytes_ + r.byte_offset;
                if (bytes_per_sample_ == 2) {
                    for (int i = 0; i < r.samples_per_record; ++i, p += 2) {
                        const int v =
                            std::clamp<int>(static_cast<int16_t>(p[0] | (p[1] << 8)), r.dig_min, r.dig_max);
                        *dst++ = r.bitvalue * (r.offset + static_cast<double>(v));
                    }
                } else {
                    for (int i = 0; i < r.samples_per_record; ++i, p += 3) {
                        int v = p[0] | (p[1] << 8) | (p[2] << 16);
                        if (v & 0x800000) v -= 0x1000000;
                        v = std::clamp(v, r.dig_min, r.dig_max);
                        *dst++ = r.bitvalue * (r.offset + static_cast<double>(v));
                    }
                }
            }
            if (dst != values.data()) sink(static_cast<int>(s), values.data(), dst - values.data());
        }
    }
    if (tals_here) finish_annotations();
}

void EDFReader::read_with_edflib(const Sink& sink, int only)
{
    std::vector<double> values(static_cast<size_t>(kEDFlibBlockSamples));
    for (size_t s = 0; s < signals_.size(); ++s) {
        if (only >= 0 && static_cast<size_t>(only) != s) continue;
        const int sig = static_cast<int>(s);
        edfrewind(handle_, sig);
        const auto read = [&](int64_t count) {
            for (int64_t left = count; left > 0;) {
                const int want = static_cast<int>(std::min(left, kEDFlibBlockSamples));
                if (edfread_physical_samples(handle_, sig, want, values.data()) != want)
                    throw EDFReadError(path_, "the data end early in signal " + std::to_string(s));
                sink(sig, values.data(), want);
                left -= want;
            }
        };
        if (gap_before_.empty()) {
            read(signals_[s].num_samples);
            continue;
        }
        // Record by record, with the zeros of each gap before its record.
        const int spr = raw_[s].samples_per_record;
        for (int64_t r = 0; r < records_; ++r) {
            for (int64_t left = gap_samples(r, spr) - gap_samples(r - 1, spr); left > 0;) {
                const int64_t k = std::min<int64_t>(left, static_cast<int64_t>(values.size()));
                std::fill(values.begin(), values.begin() + k, 0.0);
                sink(sig, values.data(), k);
                left -= k;
            }
            read(spr);
        }
    }
}
