#include "recording/EDFReader.h"

#include <edflib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

std::string edflib_reason(int code)
{
    switch (code) {
    case EDFLIB_MALLOC_ERROR: return "out of memory";
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY: return "no such file";
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS: return "not an EDF/EDF+ file or its header has format errors";
    case EDFLIB_MAXFILES_REACHED: return "too many files open";
    case EDFLIB_FILE_READ_ERROR: return "read error";
    case EDFLIB_FILE_ALREADY_OPENED: return "file already open";
    case EDFLIB_FILE_IS_DISCONTINUOUS: return "discontinuous EDF+D file";
    default: return "EDFlib error " + std::to_string(code);
    }
}

std::string trim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

bool is_bdf(int filetype) { return filetype == EDFLIB_FILETYPE_BDF || filetype == EDFLIB_FILETYPE_BDFPLUS; }

// Samples per edfread_physical_samples call: 64 Ki (512 kB of doubles), large next
// to the per-call cost and small enough to stay in cache for the caller.
constexpr int64_t kEDFlibBlockSamples = int64_t{1} << 16;
// Bytes of data records read and decoded at a time (at least one record): their
// values, four times the bytes, stay in cache for the caller.
constexpr int64_t kBlockBytes = int64_t{128} << 10;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

EDFReader::EDFReader(const std::string& path, Decoding decoding) : path_(path), decoding_(decoding)
{
    // A folder or a device is no recording; EDFlib would try to open it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw EDFReadError(path + ": not a regular file");
    file_bytes_ = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec) throw EDFReadError(path + ": " + ec.message());

    // The header struct holds room for 640 signals (~150 kB): keep it off the stack.
    auto hdr = std::make_unique<edf_hdr_struct>();
    if (edfopen_file_readonly(path.c_str(), hdr.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0)
        throw EDFReadError(path + ": " + edflib_reason(hdr->filetype));
    handle_ = hdr->handle;

    // From here on the file is open, and a throwing constructor runs no destructor:
    // close before every throw.
    try {
        if (hdr->edfsignals <= 0) throw EDFReadError(path + ": no signals");
        if (hdr->datarecord_duration <= 0) throw EDFReadError(path + ": data record duration is not positive");
        // Every sample takes at least two bytes in the file: a header that claims more
        // samples than the file can hold is damaged, and must not size our buffers.
        bytes_per_sample_ = is_bdf(hdr->filetype) ? 3 : 2;
        int64_t total_samples = 0;
        signals_.reserve(static_cast<size_t>(hdr->edfsignals));
        for (int s = 0; s < hdr->edfsignals; ++s) {
            const auto& p = hdr->signalparam[s];
            if (p.smp_in_datarecord <= 0 || p.smp_in_file < 0)
                throw EDFReadError(path + ": signal " + std::to_string(s) + " has no samples per record");
            if (p.smp_in_file > file_bytes_ / bytes_per_sample_ - total_samples)
                throw EDFReadError(path + ": header claims more samples than the file holds");
            total_samples += p.smp_in_file;
            const double rate = static_cast<double>(p.smp_in_datarecord) * static_cast<double>(EDFLIB_TIME_DIMENSION) /
                                static_cast<double>(hdr->datarecord_duration);
            signals_.push_back({trim(p.label), rate, p.smp_in_file});
        }
        if (decoding_ == Decoding::blocks && !match_layout(*hdr)) decoding_ = Decoding::edflib;
    } catch (...) {
        edfclose_file(handle_);
        throw;
    }
}

EDFReader::~EDFReader()
{
    if (handle_ >= 0) edfclose_file(handle_);
}

// Reads the raw signal headers to find where each ordinary signal lies in a data
// record. EDFlib has accepted the file, so the fields are well formed; anything that
// does not agree with EDFlib's view makes the caller use EDFlib's reader.
bool EDFReader::match_layout(const edf_hdr_struct& hdr)
{
    File f(std::fopen(path_.c_str(), "rb"));
    if (!f) return false;
    char fixed[256];
    if (std::fread(fixed, 1, sizeof fixed, f.get()) != sizeof fixed) return false;
    const int ns = std::atoi(std::string(fixed + 252, 4).c_str());
    if (ns < hdr.edfsignals || ns > EDFLIB_MAXSIGNALS) return false;
    std::string block(static_cast<size_t>(ns) * 256, '\0');
    if (std::fread(block.data(), 1, block.size(), f.get()) != block.size()) return false;

    const bool plus = hdr.filetype == EDFLIB_FILETYPE_EDFPLUS || hdr.filetype == EDFLIB_FILETYPE_BDFPLUS;
    const char* annotation_label = is_bdf(hdr.filetype) ? "BDF Annotations" : "EDF Annotations";
    // Field layout of the signal headers: label 16, transducer 80, dimension 8, four
    // ranges of 8, prefilter 80, then samples per record 8 bytes each.
    const size_t spr_field = static_cast<size_t>(ns) * (16 + 80 + 8 + 8 + 8 + 8 + 8 + 80);
    int64_t byte_offset = 0;
    int next = 0;
    raw_.clear();
    for (int i = 0; i < ns; ++i) {
        const std::string label = trim(block.substr(static_cast<size_t>(i) * 16, 16));
        const int spr = std::atoi(block.substr(spr_field + static_cast<size_t>(i) * 8, 8).c_str());
        if (spr <= 0) return false;
        if (!(plus && label == annotation_label)) {
            if (next >= hdr.edfsignals) return false;
            const auto& p = hdr.signalparam[next];
            if (spr != p.smp_in_datarecord || label != signals_[next].label) return false;
            RawSignal r;
            r.byte_offset = byte_offset;
            r.samples_per_record = spr;
            r.dig_min = p.dig_min;
            r.dig_max = p.dig_max;
            // As EDFlib computes them when it opens a file.
            r.bitvalue = (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min);
            r.offset = p.phys_max / r.bitvalue - p.dig_max;
            raw_.push_back(r);
            ++next;
        }
        byte_offset += static_cast<int64_t>(spr) * bytes_per_sample_;
    }
    if (next != hdr.edfsignals) return false;
    header_bytes_ = 256 * (static_cast<int64_t>(ns) + 1);
    record_bytes_ = byte_offset;
    records_ = hdr.datarecords_in_file;
    return records_ >= 0 && raw_.front().samples_per_record * records_ == hdr.signalparam[0].smp_in_file;
}

void EDFReader::read_all(const Sink& sink)
{
    if (decoding_ == Decoding::blocks)
        read_blocks(sink);
    else
        read_with_edflib(sink);
}

std::vector<std::vector<double>> EDFReader::read_all()
{
    std::vector<std::vector<double>> data(signals_.size());
    for (size_t s = 0; s < signals_.size(); ++s) data[s].reserve(static_cast<size_t>(signals_[s].num_samples));
    read_all([&data](int s, double* values, int64_t n) { data[static_cast<size_t>(s)].insert(data[static_cast<size_t>(s)].end(), values, values + n); });
    return data;
}

void EDFReader::read_blocks(const Sink& sink)
{
    if (header_bytes_ + records_ * record_bytes_ > file_bytes_) throw EDFReadError(path_ + ": data ends early");
    File f(std::fopen(path_.c_str(), "rb"));
    if (!f || ::fseeko(f.get(), header_bytes_, SEEK_SET) != 0) throw EDFReadError(path_ + ": cannot read the data");
    const int64_t per_block = std::max<int64_t>(1, kBlockBytes / std::max<int64_t>(record_bytes_, 1));
    const int64_t block_records = std::min(per_block, std::max<int64_t>(records_, 1));
    std::vector<unsigned char> raw(static_cast<size_t>(block_records * record_bytes_));
    int max_spr = 0;
    for (const auto& r : raw_) max_spr = std::max(max_spr, r.samples_per_record);
    std::vector<double> values(static_cast<size_t>(block_records * max_spr));
    for (int64_t first = 0; first < records_; first += per_block) {
        const int64_t n = std::min(per_block, records_ - first);
        if (std::fread(raw.data(), static_cast<size_t>(record_bytes_), static_cast<size_t>(n), f.get()) != static_cast<size_t>(n))
            throw EDFReadError(path_ + ": data ends early");
        for (size_t s = 0; s < raw_.size(); ++s) {
            const RawSignal& r = raw_[s];
            double* dst = values.data();
            for (int64_t rec = 0; rec < n; ++rec) {
                const unsigned char* p = raw.data() + rec * record_bytes_ + r.byte_offset;
                if (bytes_per_sample_ == 2) {
                    for (int i = 0; i < r.samples_per_record; ++i, p += 2) {
                        const int v = std::clamp<int>(static_cast<int16_t>(p[0] | (p[1] << 8)), r.dig_min, r.dig_max);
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
            sink(static_cast<int>(s), values.data(), n * r.samples_per_record);
        }
    }
}

void EDFReader::read_with_edflib(const Sink& sink)
{
    std::vector<double> values(static_cast<size_t>(kEDFlibBlockSamples));
    for (size_t s = 0; s < signals_.size(); ++s) {
        const int sig = static_cast<int>(s);
        edfrewind(handle_, sig);
        for (int64_t left = signals_[s].num_samples; left > 0;) {
            const int want = static_cast<int>(std::min(left, kEDFlibBlockSamples));
            if (edfread_physical_samples(handle_, sig, want, values.data()) != want)
                throw EDFReadError(path_ + ": data ends early in signal " + std::to_string(s));
            sink(sig, values.data(), want);
            left -= want;
        }
    }
}
