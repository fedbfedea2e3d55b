/*
 * Writes small EDF files through EDFlib and gives tests the means to damage them afterwards.
 * write_edf sets the whole header before the first sample, since EDFlib fixes the header once data
 * is written, then writes the records in order. The field setters touch only a byte string in
 * memory, which write_bytes puts on disk, replacing any earlier content.
 */
#include "support/EDFFixture.h"

#include <edflib.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

void write_edf(const std::filesystem::path& path, const EDFFileSpec& edf)
{
    const int n = static_cast<int>(edf.channels.size());
    const int handle =
        edfopen_file_writeonly(path.c_str(), edf.edf_plus ? EDFLIB_FILETYPE_EDFPLUS : EDFLIB_FILETYPE_EDF, n);
    if (handle < 0) throw std::runtime_error("EDFlib cannot create " + path.string());
    // EDFlib expresses the record duration in units of 10 us.
    const long long duration_units = std::llround(edf.record_duration_s * 100000.0);
    // A duration of 0.5 s arrives here as 50000 units. The handle is closed before throwing, as
    // nothing else owns it.
    if (edf_set_datarecord_duration(handle, static_cast<int>(duration_units)) != 0) {
        edfclose_file(handle);
        throw std::runtime_error("EDFlib refuses the record duration");
    }
    set_fixture_start(handle, edf.start_s);
    if (edf.start_fraction_100ns) edf_set_subsecond_starttime(handle, edf.start_fraction_100ns);
    for (int s = 0; s < n; ++s) {
        const auto& sig = edf.channels[s];
        edf_set_samplefrequency(handle, s, sig.samples_per_record);
        edf_set_physical_maximum(handle, s, edf.physical_max);
        edf_set_physical_minimum(handle, s, edf.physical_min);
        edf_set_digital_maximum(handle, s, 32767);
        edf_set_digital_minimum(handle, s, -32768);
        edf_set_label(handle, s, sig.label.c_str());
        edf_set_physical_dimension(handle, s, "uV");
    }
    std::vector<double> buf;
    for (int r = 0; r < edf.records; ++r) {
        // EDFlib takes one signal's samples per call, in channel order within each record. The
        // index given to value() runs on across records: at 256 samples per record, sample 3 of
        // record 2 is 515.
        for (int s = 0; s < n; ++s) {
            const auto& sig = edf.channels[s];
            buf.resize(sig.samples_per_record);
            for (int i = 0; i < sig.samples_per_record; ++i)
                buf[i] = sig.value(static_cast<long long>(r) * sig.samples_per_record + i);
            if (edfwrite_physical_samples(handle, buf.data()) != 0) {
                edfclose_file(handle);
                throw std::runtime_error("EDFlib write failed for " + path.string());
            }
        }
    }
    edfclose_file(handle);
}

void set_fixture_start(int handle, int start_s)
{
    edf_set_startdatetime(handle, 2026, 1, 1, start_s / 3600, start_s / 60 % 60, start_s % 60);
}

std::function<double(long long)> constant_signal(double value)
{
    return [value](long long) { return value; };
}

void set_header_field(std::string& bytes, int offset, int width, const std::string& text)
{
    std::string padded = text;
    padded.resize(static_cast<size_t>(width), ' ');
    // Replacing exactly width bytes keeps every later field at its offset.
    bytes.replace(static_cast<size_t>(offset), static_cast<size_t>(width), padded);
}

void set_signal_field(std::string& bytes, int field_offset, int width, int signal, const std::string& text)
{
    // The fixed header holds the signal count at byte 252. With 4 signals, signal 1's physical
    // minimum is at 256 + 4 x 104 + 1 x 8 = 680.
    const int ns = std::stoi(bytes.substr(252, 4));
    set_header_field(bytes, 256 + ns * field_offset + signal * width, width, text);
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
