#include "recording/EEGArray.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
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
            for (size_t s = 0; s < signals.size(); ++s) lengths[s] += static_cast<size_t>(signals[s].num_samples);
        } catch (const std::exception&) {
        }
    }
    return lengths;
}

// The recording being built; swapped into the EEGArray only when the load succeeds.
struct Loaded {
    std::vector<std::vector<double>> data;
    std::vector<std::string> labels;
    double sampleRate = -1.0;
};

// Appends every signal of one file to the channel at its position, scaling each block
// while it is in cache. On failure the channels are put back as they were,
// so a refused file adds nothing.
void append_file(Loaded& rec, const std::string& path, const std::vector<size_t>& planned)
{
    EDFReader reader(path);
    const auto& signals = reader.signals();
    const size_t old_channels = rec.data.size();
    std::vector<size_t> old_sizes;
    for (const auto& ch : rec.data) old_sizes.push_back(ch.size());
    try {
        if (rec.data.size() < signals.size()) rec.data.resize(signals.size());
        for (size_t s = 0; s < signals.size(); ++s)
            make_room(rec.data[s], static_cast<size_t>(signals[s].num_samples), s < planned.size() ? planned[s] : 0);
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
    rec.sampleRate = signals.front().sample_rate_hz;
}

}  // namespace

EEGArray::EEGArray(const FileList& file_array)
{
    load_array_of_data(file_array);
    if (data.empty()) throw std::runtime_error("No file of the list could be read.");
}

void EEGArray::load_array_of_data(const FileList& file_array)
{
    std::vector<std::string> paths = split_paths(file_array);
    if (!paths.empty() && paths.back().empty()) paths.pop_back();
    if (paths.empty()) throw std::runtime_error("The list of files to load is empty.");
    // Whole paths by character code: case-sensitive, capitals first, no numeric order.
    std::sort(paths.begin(), paths.end());

    const std::vector<size_t> planned = planned_lengths(paths);
    Loaded rec;
    for (const auto& path : paths) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) throw std::runtime_error("ERROR :: The file " + path + " does not exists.");
        try {
            append_file(rec, path, planned);
        } catch (const std::exception&) {
            std::cout << "Unable to load file: " << path << std::endl;
        }
    }
    // Scaling to millivolts happened while appending, sample by sample, which gives
    // the same values as one pass at the end.
    data = std::move(rec.data);
    channel_labels = std::move(rec.labels);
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
