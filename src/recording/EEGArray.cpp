#include "recording/EEGArray.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "recording/ClockText.h"
#include "recording/EDFReader.h"
#include "recording/PhysicalUnit.h"
#include "settings/Resolutions.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Physical values are microvolts (other voltage units are converted first); the
// recording holds millivolts.
constexpr double kMillivoltsPerMicrovolt = 0.001;
// Header start times have one-second steps: consecutive files whose clocks differ
// from back to back by less than this are taken as back to back.
constexpr double kClockStepS = 1.0;

std::string number_text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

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
    std::vector<int64_t> lengths;  // of every channel, kept also when data holds no samples
    SampleScope scope = SampleScope::every_channel;
    std::vector<EEGArray::FilePiece> pieces;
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

using Clock = std::chrono::system_clock::time_point;

double seconds_between(Clock from, Clock to) { return std::chrono::duration<double>(to - from).count(); }

// A file read before, for placing the next one by the clock.
struct Placed {
    std::string path;
    std::optional<Clock> start;
    double end_s = 0;  // where it ends on the joined time axis
    double offset_s = 0;
};

// Where a file goes on the joined time axis: after `gap_s` of zeros (0 for back to
// back), or refused with the reason. `notices` gets what an end-to-end join hides.
struct Placement {
    double gap_s = 0;
    std::optional<std::string> refusal;
};

Placement place_file(FileJoin join, const std::optional<Placed>& before,
                     const std::optional<Clock>& first_start, const std::string& path,
                     const std::optional<Clock>& start, double recorded_s, std::vector<std::string>& notices)
{
    Placement p;
    if (join == FileJoin::clock && !start)
        return {0, "its header start date or time is not a valid date and time, so it cannot be placed by "
                   "the clock (join the files end to end instead)"};
    if (!before || !start || !before->start) return p;
    // How far this file starts after the one before ends, by their clocks.
    const double by_clock = seconds_between(*before->start, *start) - (before->end_s - before->offset_s);
    const std::string size = number_text(std::abs(by_clock)) + " s";
    const std::string at = clock_text(*start);
    if (join == FileJoin::end_to_end) {
        if (by_clock >= kClockStepS)
            notices.push_back(
                path + " starts at " + at + ", " + size + " after " + before->path +
                " ends, by the start times in their headers: joined end to end, everything from it "
                "on is drawn " +
                size + " early (join by clock to place each file at its start time).");
        else if (by_clock <= -kClockStepS)
            notices.push_back(
                path + " starts at " + at + ", " + size + " before " + before->path +
                " ends, by the start times in their headers: the two overlap, and joined end to end "
                "everything from it on is drawn " +
                size + " late.");
        return p;
    }
    const double offset_s = seconds_between(*first_start, *start);
    const double gap_s = offset_s - before->end_s;
    if (gap_s <= -kClockStepS)
        return {0, "it starts at " + at + ", " + number_text(-gap_s) + " s before " + before->path +
                       " ends: the two files overlap, so it cannot be placed by the clock"};
    if (gap_s < kClockStepS) return p;
    if (gap_s > 10 * recorded_s)
        return {0, "it starts " + number_text(gap_s) + " s after " + before->path +
                       " ends, more than ten times the " + number_text(recorded_s) +
                       " s recorded: too long a gap to fill with zeros"};
    notices.push_back(path + " starts at " + at + ", " + number_text(gap_s) + " s after " + before->path +
                      " ends; placed by the clock, each channel holds zeros in the gap.");
    p.gap_s = gap_s;
    return p;
}

// One warning for the channels of L1 to R2 whose unit is no voltage: their dB are
// not those of microvolts.
void add_unit_notice(const std::vector<ReadFile>& files, std::vector<std::string>& warnings)
{
    std::vector<std::string> listed;
    for (size_t c = 0; c < channel_map().size(); ++c) {
        std::vector<std::string> units;
        std::string label;
        for (const auto& f : files) {
            if (c >= f.signals.size() || microvolts_per_unit(f.signals[c].dimension)) continue;
            if (label.empty()) label = f.signals[c].label;
            const std::string unit =
                f.signals[c].dimension.empty() ? "has no unit" : "is in \"" + f.signals[c].dimension + "\"";
            if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
        }
        if (units.empty()) continue;
        std::string which =
            std::string(channel_map()[c].name) + " (signal " + std::to_string(c) + " \"" + label + "\") ";
        for (size_t i = 0; i < units.size(); ++i) which += (i ? " and " : "") + units[i];
        listed.push_back(which);
    }
    if (listed.empty()) return;
    std::string text;
    for (size_t i = 0; i < listed.size(); ++i) text += (i ? "; " : "") + listed[i];
    warnings.push_back(
        "Not a voltage: " + text +
        (listed.size() == 1
             ? ". Its values are taken as they are, and its DSA's dB are not those of microvolts."
             : ". Their values are taken as they are, and their DSAs' dB are not those of "
               "microvolts."));
}

// 1000000, not 1e+06.
std::string factor_text(double factor)
{
    std::ostringstream s;
    s.precision(12);
    s << factor;
    return s.str();
}

// Microvolts per physical unit of each signal (1 for microvolts and for what is no
// voltage), and the warning that names the signals converted.
std::vector<double> unit_factors(const std::string& path, const std::vector<EDFReader::Signal>& signals,
                                 std::vector<std::string>& warnings)
{
    std::vector<double> factors;
    std::vector<std::pair<double, std::string>> converted;  // factor, signals
    for (size_t s = 0; s < signals.size(); ++s) {
        const double factor = microvolts_per_unit(signals[s].dimension).value_or(1.0);
        factors.push_back(factor);
        if (factor == 1.0) continue;
        const std::string who =
            std::to_string(s) + " \"" + signals[s].label + "\" (\"" + signals[s].dimension + "\")";
        auto it = std::find_if(converted.begin(), converted.end(),
                               [&](const auto& c) { return c.first == factor; });
        if (it == converted.end())
            converted.emplace_back(factor, who);
        else
            it->second += ", " + who;
    }
    if (!converted.empty()) {
        std::string listed;
        for (const auto& [factor, who] : converted)
            listed += (listed.empty() ? "" : "; ") + std::string("signal(s) ") + who + " multiplied by " +
                      factor_text(factor);
        warnings.push_back(
            path + ": physical values not in microvolts are converted to microvolts: " + listed + ".");
    }
    return factors;
}

// What one file added besides its samples.
struct FileAdded {
    std::vector<EDFReader::Signal> signals;
    EDFAnnotations annotations;  // onsets from the file's first sample
    std::vector<std::string> warnings;
    double duration_s = 0;
    std::vector<std::pair<int64_t, int64_t>> gaps;  // in channel 0's samples, from the first sample
};

// Appends every signal of one file to the channel at its position, after gap_s seconds
// of zeros in each (a file placed by the clock), converting to millivolts while each
// block is in cache. Without samples in the scope only the lengths grow. On failure the
// channels are put back as they were, so a refused file adds nothing.
FileAdded append_file(Loaded& rec, EDFReader& reader, const std::string& path,
                      const std::vector<size_t>& planned, double gap_s)
{
    const auto& signals = reader.signals();
    const bool samples = rec.scope == SampleScope::every_channel;
    const size_t old_channels = rec.lengths.size();
    const std::vector<int64_t> old_lengths = rec.lengths;
    FileAdded added;
    const std::vector<double> factors = unit_factors(path, signals, added.warnings);
    const int64_t start0 = rec.lengths.empty() ? 0 : rec.lengths[0];
    try {
        if (rec.lengths.size() < signals.size()) rec.lengths.resize(signals.size());
        if (samples && rec.data.size() < signals.size()) rec.data.resize(signals.size());
        std::vector<int64_t> zeros(signals.size());
        for (size_t s = 0; s < signals.size(); ++s) {
            zeros[s] = std::llround(gap_s * signals[s].sample_rate_hz);
            if (s == 0 && zeros[s] > 0) added.gaps.emplace_back(start0, zeros[s]);
            rec.lengths[s] += zeros[s];
            if (!samples) continue;
            make_room(rec.data[s], static_cast<size_t>(signals[s].num_samples + zeros[s]),
                      s < planned.size() ? planned[s] : 0);
            rec.data[s].insert(rec.data[s].end(), static_cast<size_t>(zeros[s]), 0.0);
        }
        const int64_t file_start0 = rec.lengths[0];
        EEGArray::FilePiece piece{
            path, {rec.lengths.begin(), rec.lengths.begin() + signals.size()}, {}, factors};
        std::error_code ec;
        piece.bytes = std::filesystem::file_size(path, ec);
        piece.modified = std::filesystem::last_write_time(path, ec);
        if (samples)
            reader.read_all([&rec, &factors](int s, double* values, int64_t n) {
                const double factor = factors[static_cast<size_t>(s)];
                if (factor != 1.0)
                    for (int64_t i = 0; i < n; ++i) values[i] *= factor;
                for (int64_t i = 0; i < n; ++i) values[i] *= kMillivoltsPerMicrovolt;
                auto& channel = rec.data[static_cast<size_t>(s)];
                channel.insert(channel.end(), values, values + n);
            });
        else
            reader.read_time_keeping();
        // Once read, num_samples holds the zeros of the file's own gaps too.
        for (size_t s = 0; s < signals.size(); ++s)
            rec.lengths[s] =
                samples ? static_cast<int64_t>(rec.data[s].size()) : rec.lengths[s] + signals[s].num_samples;
        for (const auto& [first, length] : reader.gap_spans())
            added.gaps.emplace_back(file_start0 + first, length);
        for (const auto& signal : signals) piece.num_samples.push_back(signal.num_samples);
        rec.pieces.push_back(std::move(piece));
    } catch (...) {
        rec.lengths = old_lengths;
        if (samples) {
            rec.data.resize(old_channels);
            for (size_t c = 0; c < old_channels; ++c) rec.data[c].resize(static_cast<size_t>(old_lengths[c]));
        }
        throw;
    }
    for (size_t s = rec.labels.size(); s < signals.size(); ++s) rec.labels.push_back(signals[s].label);
    for (size_t s = rec.clip_levels.size(); s < signals.size(); ++s) {
        // In the samples' unit; an inverted signal (physical maximum below its minimum)
        // clips at the same two values.
        const double to_mV = factors[s] * kMillivoltsPerMicrovolt;
        const double a = signals[s].phys_at_dig_min * to_mV;
        const double b = signals[s].phys_at_dig_max * to_mV;
        rec.clip_levels.push_back({std::min(a, b), std::max(a, b), std::abs(signals[s].phys_step * to_mV)});
    }
    rec.rates_hz.resize(std::max(rec.rates_hz.size(), signals.size()));
    for (size_t s = 0; s < signals.size(); ++s) rec.rates_hz[s] = signals[s].sample_rate_hz;
    rec.sampleRate = signals.front().sample_rate_hz;
    added.signals = signals;
    added.annotations = reader.annotations();
    std::vector<std::string> warnings = reader.warnings();
    warnings.insert(warnings.end(), added.warnings.begin(), added.warnings.end());
    added.warnings = std::move(warnings);
    added.duration_s = reader.duration_s();
    return added;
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

EEGArray::EEGArray(const FileList& file_array, FileJoin join, SampleScope scope)
{
    build(file_array, join, scope);
}

EEGArray::EEGArray(const FileList& file_array, LoadReport& report, FileJoin join, SampleScope scope)
{
    try {
        build(file_array, join, scope);
    } catch (...) {
        report = load_report;
        throw;
    }
    report = load_report;
}

void EEGArray::build(const FileList& file_array, FileJoin join, SampleScope scope)
{
    load_array_of_data(file_array, join, scope);
    if (channel_lengths.empty()) throw std::runtime_error("No file of the list could be read.");
}

void EEGArray::load_array_of_data(const FileList& file_array, FileJoin join, SampleScope scope)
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

    // The plan costs one more opening of each file; it pays only where samples are kept.
    const std::vector<size_t> planned =
        scope == SampleScope::every_channel ? planned_lengths(distinct) : std::vector<size_t>{};
    Loaded rec;
    rec.scope = scope;
    std::vector<ReadFile> read;
    EDFAnnotations joined_annotations;
    std::vector<std::string> file_warnings, clock_notices;
    std::vector<GapSpan> gaps;
    std::optional<Placed> before;  // the file read last
    std::optional<Clock> first_start;
    double joined_s = 0;    // the time axis so far
    double recorded_s = 0;  // of it, the files' own time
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
            EDFReader reader(path);
            const std::optional<Clock> start = reader.start_clock();
            std::vector<std::string> notices;  // told only when the file is read
            const Placement placement =
                place_file(join, before, first_start, path, start, recorded_s + reader.duration_s(), notices);
            if (placement.refusal) throw EDFReadError(path, *placement.refusal);
            FileAdded added = append_file(rec, reader, path, planned, placement.gap_s);
            clock_notices.insert(clock_notices.end(), notices.begin(), notices.end());
            if (!before) first_start = start;
            joined_s += placement.gap_s;
            before = Placed{path, start, joined_s + added.duration_s, joined_s};
            for (auto& a : added.annotations) {
                a.onset_s += joined_s;
                joined_annotations.push_back(std::move(a));
            }
            for (const auto& [first, length] : added.gaps) gaps.push_back({first, length});
            joined_s += added.duration_s;
            recorded_s += added.duration_s;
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
    load_report.warnings.insert(load_report.warnings.end(), clock_notices.begin(), clock_notices.end());
    add_unit_notice(read, load_report.warnings);
    // Scaling to millivolts happened while appending, sample by sample, which gives
    // the same values as one pass at the end.
    held_ = std::move(rec.data);
    pieces_ = std::move(rec.pieces);
    open_pieces_ = std::make_shared<OpenPieces>();
    channel_lengths = std::move(rec.lengths);
    channel_labels = std::move(rec.labels);
    channel_rates_hz = std::move(rec.rates_hz);
    channel_clip_levels = std::move(rec.clip_levels);
    annotations = std::move(joined_annotations);
    gap_spans = std::move(gaps);
    start_clock = first_start;
    sampleRate = rec.sampleRate;
    // Kept in step with data, so a reload never leaves a stale length behind.
    totalNumSamples = channel_lengths.empty() ? 0 : channel_lengths[0];
}

double EEGArray::channel_rate_hz(int channel) const
{
    if (channel >= 0 && static_cast<size_t>(channel) < channel_rates_hz.size())
        return channel_rates_hz[static_cast<size_t>(channel)];
    return sampleRate;
}

int64_t EEGArray::get_end_frame_number(int64_t num_samples) const
{
    if (num_samples <= 0) throw std::invalid_argument("An epoch needs at least one sample.");
    const int64_t available = channel_count() == 0 ? 0 : channel_length(0);
    return available / num_samples - 1;
}

namespace {
EDFReadError changed(const EEGArray::FilePiece& piece)
{
    return EDFReadError(piece.path, "it has changed since it was loaded; load it again");
}

void check_unchanged(const EEGArray::FilePiece& piece)
{
    std::error_code ec;
    if (std::filesystem::file_size(piece.path, ec) != piece.bytes ||
        std::filesystem::last_write_time(piece.path, ec) != piece.modified || ec)
        throw changed(piece);
}

// The file of a piece opened again, refused when it is not the file that was loaded.
std::unique_ptr<EDFReader> open_piece(const EEGArray::FilePiece& piece)
{
    check_unchanged(piece);
    auto reader = std::make_unique<EDFReader>(piece.path);
    if (reader->signals().size() != piece.num_samples.size()) throw changed(piece);
    return reader;
}

// Samples from .. from + count - 1 of signal k of the piece's open file, converted as
// the load converts them (the unit first, then to millivolts, in place), to `take`.
void read_piece(EDFReader& reader, const EEGArray::FilePiece& piece, size_t k, int64_t from, int64_t count,
                const std::function<void(const double*, int64_t)>& take)
{
    const double factor = piece.factors[k];
    reader.read_range(static_cast<int>(k), from, count, [&](int, double* values, int64_t n) {
        if (factor != 1.0)
            for (int64_t i = 0; i < n; ++i) values[i] *= factor;
        for (int64_t i = 0; i < n; ++i) values[i] *= kMillivoltsPerMicrovolt;
        take(values, n);
    });
    if (reader.signals()[k].num_samples != piece.num_samples[k]) throw changed(piece);
}
}  // namespace

struct EEGArray::OpenPieces {
    std::mutex mutex;  // held while a reader reads
    std::vector<std::unique_ptr<EDFReader>> readers;
};

std::vector<double> EEGArray::channel_samples(size_t k, int64_t first, int64_t count) const
{
    if (k >= channel_count() || first < 0 || count < 0 || first > channel_length(k) - count)
        throw std::out_of_range("Channel " + std::to_string(k) + " has no samples " + std::to_string(first) +
                                " to " + std::to_string(first + count) + ".");
    if (holds(k)) {
        const auto begin = held_[k].begin() + first;
        return {begin, begin + count};
    }
    // Zeros where no file lies (the gaps of a join by the clock).
    std::vector<double> out(static_cast<size_t>(count), 0.0);
    for (const FilePiece& piece : pieces_) {
        if (k >= piece.num_samples.size()) continue;
        const int64_t start = piece.first_sample[k];
        const int64_t from = std::max(first, start);
        const int64_t to = std::min(first + count, start + piece.num_samples[k]);
        if (to <= from) continue;
        double* dest = out.data() + (from - first);
        const auto take = [&](const double* values, int64_t n) {
            dest = std::copy(values, values + n, dest);
        };
        if (!open_pieces_) {
            read_piece(*open_piece(piece), piece, k, from - start, to - from, take);
            continue;
        }
        const std::lock_guard lock(open_pieces_->mutex);
        auto& readers = open_pieces_->readers;
        if (readers.size() < pieces_.size()) readers.resize(pieces_.size());
        auto& reader = readers[static_cast<size_t>(&piece - pieces_.data())];
        try {
            if (reader)
                check_unchanged(piece);
            else
                reader = open_piece(piece);
            read_piece(*reader, piece, k, from - start, to - from, take);
        } catch (...) {
            reader.reset();  // opened again, and checked again, by the next reading
            throw;
        }
    }
    return out;
}

EEGArray::ChannelReader::ChannelReader(const EEGArray& recording, size_t k, int64_t first)
    : recording_(recording), k_(k), at_(first)
{
    if (k >= recording.channel_count())
        throw std::out_of_range("There is no channel " + std::to_string(k) + ".");
    if (first < 0 || first > recording.channel_length(k))
        throw std::out_of_range("Channel " + std::to_string(k) + " has no sample " + std::to_string(first) +
                                ".");
}

EEGArray::ChannelReader::~ChannelReader() = default;

void EEGArray::ChannelReader::read_next(std::span<double> out)
{
    const auto count = static_cast<int64_t>(out.size());
    if (count > recording_.channel_length(k_) - at_)
        throw std::out_of_range("Channel " + std::to_string(k_) + " has no samples " + std::to_string(at_) +
                                " to " + std::to_string(at_ + count) + ".");
    if (recording_.holds(k_)) {
        std::copy_n(recording_.held_[k_].begin() + at_, out.size(), out.begin());
        at_ += count;
        return;
    }
    double* dest = out.data();
    for (int64_t left = count; left > 0;) {
        const auto& pieces = recording_.pieces_;
        while (piece_ < pieces.size() &&
               (k_ >= pieces[piece_].num_samples.size() ||
                at_ >= pieces[piece_].first_sample[k_] + pieces[piece_].num_samples[k_])) {
            ++piece_;
            reader_.reset();
        }
        // Zeros before the next file (a gap of a join by the clock), or after the last.
        const int64_t next = piece_ < pieces.size() ? pieces[piece_].first_sample[k_] : at_ + left;
        if (at_ < next) {
            const int64_t m = std::min(left, next - at_);
            dest = std::fill_n(dest, m, 0.0);
            at_ += m;
            left -= m;
            continue;
        }
        const FilePiece& piece = pieces[piece_];
        const int64_t piece_end = piece.first_sample[k_] + piece.num_samples[k_];
        if (at_ < buffer_first_ || at_ >= buffer_first_ + static_cast<int64_t>(buffer_.size())) {
            // Read ahead: one read of the file for many small calls.
            constexpr int64_t kReadAhead = int64_t{1} << 16;
            if (!reader_) reader_ = open_piece(piece);
            buffer_.clear();
            buffer_first_ = at_;
            read_piece(
                *reader_, piece, k_, at_ - piece.first_sample[k_], std::min(kReadAhead, piece_end - at_),
                [&](const double* values, int64_t n) { buffer_.insert(buffer_.end(), values, values + n); });
        }
        const int64_t m = std::min(left, buffer_first_ + static_cast<int64_t>(buffer_.size()) - at_);
        dest = std::copy_n(buffer_.begin() + (at_ - buffer_first_), m, dest);
        at_ += m;
        left -= m;
    }
}

size_t EEGArray::channel_count() const { return std::max(held_.size(), channel_lengths.size()); }

int64_t EEGArray::channel_length(size_t k) const
{
    if (k < channel_lengths.size()) return channel_lengths[k];
    return k < held_.size() ? static_cast<int64_t>(held_[k].size()) : 0;
}

bool EEGArray::holds(size_t k) const
{
    return k < held_.size() && static_cast<int64_t>(held_[k].size()) == channel_length(k);
}

void EEGArray::set_channels(std::vector<std::vector<double>> channels)
{
    held_ = std::move(channels);
    channel_lengths.resize(held_.size());
    for (size_t k = 0; k < held_.size(); ++k) channel_lengths[k] = static_cast<int64_t>(held_[k].size());
}

std::span<const double> EEGArray::held_channel(size_t k) const
{
    return holds(k) ? std::span<const double>(held_[k]) : std::span<const double>{};
}

void EEGArray::keep_channel(size_t k)
{
    if (holds(k)) return;
    std::vector<double> samples = channel_samples(k, 0, channel_length(k));
    if (held_.size() < channel_count()) held_.resize(channel_count());
    held_[k] = std::move(samples);
}
