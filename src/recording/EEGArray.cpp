#include "recording/EEGArray.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "recording/EDFReader.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Physical values are taken as microvolts; the recording holds millivolts.
constexpr double kMillivoltsPerMicrovolt = 0.001;

std::vector<std::string> split_paths(const EEGArray::FileList& file_array)
{
    if (const auto* paths = std::get_if<std::vector<std::string>>(&file_array)) return *paths;
    // Splits at every ";", keeping empty pieces: "a;b;" gives "a", "b" and "".
    const auto& text = std::get<std::string>(file_array);
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Room for `extra` more samples, and for the `planned` length of the whole case when
// that is larger, so that joining files does not move samples already read. Beyond
// the plan it grows geometrically. Capacity that is never written is never touched:
// it costs address space, not memory.
void make_room(std::vector<double>& channel, size_t extra, size_t planned)
{
    const size_t needed = channel.size() + extra;
    if (needed <= channel.capacity()) return;
    channel.reserve(std::max({needed, planned, 2 * channel.capacity()}));
#ifdef __linux__
    // Large channels are faulted in far faster as huge pages; a hint only.
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(channel.data());
    const uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const uintptr_t last = (begin + channel.capacity() * sizeof(double)) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// The length of each channel once every readable file is joined, from the headers
// alone. Files that cannot be read are left to the load, which reports them in order.
std::vector<size_t> planned_lengths(const std::vector<std::string>& paths)
{
    std::vector<size_t> lengths;
    for (const auto& path : paths) {
        try {
            const EDFReader header(path);
            const auto& signals = header.signals();
            if (lengths.size() < signals.size()) lengths.resize(signals.size());
            for (size_t s = 0; s < signals.size(); ++s)
                lengths[s] += static_cast<size_t>(signals[s].num_samples);
        } catch (const std::exception&) {
        }
    }
    return lengths;
}

// The recording being built; swapped into the EEGArray only when the load succeeds.
struct Loaded {
    std::vector<std::vector<double>> data;
    std::vector<std::string> labels;
    std::vector<double> rates_hz;
    std::vector<ClipLevels> clip_levels;
    double sampleRate = -1.0;
};

// A file that added its signals, for the notices about the joins.
struct ReadFile {
    std::string path;
    std::vector<EDFReader::Signal> signals;
};

// Appends every signal of one file to the channel at its position, scaling each block
// while it is in cache. On failure the channels are put back as they were,
// so a refused file adds nothing.
// What one file added besides its samples.
struct FileAdded {
    std::vector<EDFReader::Signal> signals;
    EDFAnnotations annotations;  // onsets from the file's first sample
    std::vector<std::string> warnings;
    double duration_s = 0;
};

FileAdded append_file(Loaded& rec, const std::string& path, const std::vector<size_t>& planned)
{
    EDFReader reader(path);
    const auto& signals = reader.signals();
    const size_t old_channels = rec.data.size();
    std::vector<size_t> old_sizes;
    for (const auto& ch : rec.data) old_sizes.push_back(ch.size());
    try {
        if (rec.data.size() < signals.size()) rec.data.resize(signals.size());
        for (size_t s = 0; s < signals.size(); ++s)
            make_room(rec.data[s], static_cast<size_t>(signals[s].num_samples),
                      s < planned.size() ? planned[s] : 0);
        reader.read_all([&rec](int s, double* values, int64_t n) {
            for (int64_t i = 0; i < n; ++i) values[i] *= kMillivoltsPerMicrovolt;
            auto& channel = rec.data[static_cast<size_t>(s)];
            channel.insert(channel.end(), values, values + n);
        });
    } catch (...) {
        rec.data.resize(old_channels);
        for (size_t c = 0; c < old_channels; ++c) rec.data[c].resize(old_sizes[c]);
        throw;
    }
    for (size_t s = rec.labels.size(); s < signals.size(); ++s) rec.labels.push_back(signals[s].label);
    for (size_t s = rec.clip_levels.size(); s < signals.size(); ++s) {
        // An inverted signal (physical maximum below its minimum) clips at the same two values.
        const double a = signals[s].phys_at_dig_min * kMillivoltsPerMicrovolt;
        const double b = signals[s].phys_at_dig_max * kMillivoltsPerMicrovolt;
        rec.clip_levels.push_back(
            {std::min(a, b), std::max(a, b), std::abs(signals[s].phys_step) * kMillivoltsPerMicrovolt});
    }
    rec.rates_hz.resize(std::max(rec.rates_hz.size(), signals.size()));
    for (size_t s = 0; s < signals.size(); ++s) rec.rates_hz[s] = signals[s].sample_rate_hz;
    rec.sampleRate = signals.front().sample_rate_hz;
    return {signals, reader.annotations(), reader.warnings(), reader.duration_s()};
}

std::string rate_text(double hz)
{
    std::ostringstream s;
    s << hz << " Hz";
    return s.str();
}

// "4 in a.edf, c.edf; 16 in b.edf": the files grouped by a value, in order of first sight.
template <typename Value, typename ValueOf>
std::string grouped(const std::vector<ReadFile>& files, const ValueOf& value_of,
                    std::string (*text_of)(Value))
{
    std::vector<std::pair<Value, std::string>> groups;
    for (const auto& f : files) {
        const Value v = value_of(f);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == v; });
        if (it == groups.end())
            groups.emplace_back(v, text_of(v) + " in " + f.path);
        else
            it->second += ", " + f.path;
    }
    std::string out;
    for (const auto& g : groups) out += (out.empty() ? "" : "; ") + g.second;
    return out;
}

std::string count_text(size_t n) { return std::to_string(n); }

// The joins that change what the data mean: the recording is still built as the
// files say, and these tell the user where it no longer matches them.
void add_join_notices(const std::vector<ReadFile>& files, double sampleRate,
                      std::vector<std::string>& warnings)
{
    if (files.size() < 2) return;
    const auto rate_of = [](const ReadFile& f) { return f.signals.front().sample_rate_hz; };
    if (std::any_of(files.begin(), files.end(),
                    [&](const ReadFile& f) { return rate_of(f) != rate_of(files[0]); }))
        warnings.push_back(
            "Sample rates differ between the files: " + grouped<double>(files, rate_of, rate_text) +
            ". The recording takes " + rate_text(sampleRate) +
            ", the rate of the last file read, for all of its samples.");

    const auto count_of = [](const ReadFile& f) { return f.signals.size(); };
    const auto [fewest, most] =
        std::minmax_element(files.begin(), files.end(),
                            [&](const ReadFile& a, const ReadFile& b) { return count_of(a) < count_of(b); });
    if (count_of(*fewest) != count_of(*most)) {
        const size_t first_missing = count_of(*fewest), last = count_of(*most) - 1;
        const std::string which = first_missing == last ? "signal " + std::to_string(last) + " is"
                                                        : "signals " + std::to_string(first_missing) +
                                                              " to " + std::to_string(last) + " are";
        warnings.push_back(
            "Signal counts differ between the files: " + grouped<size_t>(files, count_of, count_text) +
            ". Signals are joined by position, so " + which + " missing from some files.");
    }

    // Each channel's label so far; a file whose signal at a position is labelled
    // otherwise joins a different signal onto that channel.
    constexpr size_t kListed = 4;
    std::vector<std::string> labels;
    for (const auto& f : files) {
        std::vector<std::string> changes;
        for (size_t k = 0; k < f.signals.size() && k < labels.size(); ++k)
            if (f.signals[k].label != labels[k])
                changes.push_back("signal " + std::to_string(k) + " \"" + labels[k] + "\" is followed by \"" +
                                  f.signals[k].label + "\"");
        for (size_t k = 0; k < f.signals.size(); ++k) {
            if (k < labels.size())
                labels[k] = f.signals[k].label;
            else
                labels.push_back(f.signals[k].label);
        }
        if (changes.empty()) continue;
        std::string listed;
        for (size_t i = 0; i < changes.size() && i < kListed; ++i) listed += (i ? ", " : "") + changes[i];
        if (changes.size() > kListed) listed += " and " + std::to_string(changes.size() - kListed) + " more";
        warnings.push_back("Signal labels change where " + f.path +
                           " joins, though signals are joined by position: " + listed + ".");
    }
}

// The identity of a file for spotting one named twice: its canonical path (links,
// "." and ".." resolved), or the path as written when that cannot be formed.
std::string identity_of(const std::string& path)
{
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(path, ec);
    return ec ? path : canonical.string();
}

}  // namespace

EEGArray::EEGArray(const FileList& file_array) { build(file_array); }

EEGArray::EEGArray(const FileList& file_array, LoadReport& report)
{
    try {
        build(file_array);
    } catch (...) {
        report = load_report;
        throw;
    }
    report = load_report;
}

void EEGArray::build(const FileList& file_array)
{
    load_array_of_data(file_array);
    if (data.empty()) throw std::runtime_error("No file of the list could be read.");
}

void EEGArray::load_array_of_data(const FileList& file_array)
{
    load_report = LoadReport{};
    std::vector<std::string> paths = split_paths(file_array);
    if (!paths.empty() && paths.back().empty()) paths.pop_back();
    if (paths.empty()) throw std::runtime_error("The list of files to load is empty.");
    // Whole paths by character code: case-sensitive, capitals first, no numeric order.
    std::sort(paths.begin(), paths.end());

    // A file named twice would double its part of the recording: read it once. The
    // first name in sorted order is the one read.
    std::vector<std::string> first_name(paths.size());
    {
        std::vector<std::pair<std::string, std::string>> seen;  // identity, first name
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string id = identity_of(paths[i]);
            const auto it =
                std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == id; });
            if (it == seen.end())
                seen.emplace_back(id, paths[i]);
            else
                first_name[i] = it->second;
        }
    }
    std::vector<std::string> distinct;
    for (size_t i = 0; i < paths.size(); ++i)
        if (first_name[i].empty()) distinct.push_back(paths[i]);

    const std::vector<size_t> planned = planned_lengths(distinct);
    Loaded rec;
    std::vector<ReadFile> read;
    EDFAnnotations joined_annotations;
    std::vector<std::string> file_warnings;
    double joined_s = 0;  // the time axis so far: the files read are joined end to end
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            throw std::runtime_error("ERROR :: The file " + path + " does not exists.");
        if (!first_name[i].empty()) {
            // Sorting puts a path named twice right after its first naming.
            load_report.warnings.push_back(i > 0 && paths[i - 1] == path
                                               ? path + " is named more than once; it is read once."
                                               : path + " is the same file as " + first_name[i] +
                                                     "; it is read once.");
            continue;
        }
        try {
            FileAdded added = append_file(rec, path, planned);
            for (auto& a : added.annotations) {
                a.onset_s += joined_s;
                joined_annotations.push_back(std::move(a));
            }
            joined_s += added.duration_s;
            for (auto& w : added.warnings) file_warnings.push_back(std::move(w));
            read.push_back({path, std::move(added.signals)});
            load_report.read.push_back(path);
        } catch (const EDFReadError& e) {
            load_report.refused.push_back({path, e.reason()});
        } catch (const std::runtime_error& e) {
            load_report.refused.push_back({path, e.what()});
        }
    }
    // How each file departs from the format first, then how the joins do.
    load_report.warnings.insert(load_report.warnings.begin(), file_warnings.begin(), file_warnings.end());
    add_join_notices(read, rec.sampleRate, load_report.warnings);
    // Scaling to millivolts happened while appending, sample by sample, which gives
    // the same values as one pass at the end.
    data = std::move(rec.data);
    channel_labels = std::move(rec.labels);
    channel_rates_hz = std::move(rec.rates_hz);
    channel_clip_levels = std::move(rec.clip_levels);
    annotations = std::move(joined_annotations);
    sampleRate = rec.sampleRate;
    // Kept in step with data, so a reload never leaves a stale length behind.
    totalNumSamples = data.empty() ? 0 : static_cast<int64_t>(data[0].size());
}

int64_t EEGArray::get_end_frame_number(int64_t num_samples) const
{
    if (num_samples <= 0) throw std::invalid_argument("An epoch needs at least one sample.");
    const int64_t available = data.empty() ? 0 : static_cast<int64_t>(data[0].size());
    return available / num_samples - 1;
}
