/*
 * Reads and writes EDF and BDF files through EDFlib, so that tests have readings and fixtures that
 * come from another implementation. The reader returns physical samples and annotations as the
 * library gives them; the writer stores digital samples computed from their position, with
 * annotations added at the end. A separate helper finds the header and record sizes in a file's
 * bytes, for tests that cut or reorder records. Both file functions throw std::runtime_error when
 * a file cannot be opened or created.
 */
#include "recording/support/EDFlibReference.h"

#include <edflib.h>

#include "support/EDFFixture.h"

#include <cmath>
#include <memory>
#include <stdexcept>

EDFlibReading read_with_edflib(const std::filesystem::path& path, bool annotations)
{
    // On the heap because the struct has a slot for every signal EDFlib supports. After a failed
    // open its filetype holds the error code, which goes into the message.
    auto hdr = std::make_unique<edf_hdr_struct>();
    if (edfopen_file_readonly(path.c_str(), hdr.get(),
                              annotations ? EDFLIB_READ_ALL_ANNOTATIONS : EDFLIB_DO_NOT_READ_ANNOTATIONS) !=
        0)
        throw std::runtime_error("EDFlib refuses " + path.string() + ": " + std::to_string(hdr->filetype));
    EDFlibReading out;
    for (int s = 0; s < hdr->edfsignals; ++s) {
        std::vector<double> v(static_cast<size_t>(hdr->signalparam[s].smp_in_file));
        // A failed read returns -1, which the resize below turns into an empty channel.
        const int n = edfread_physical_samples(hdr->handle, s, static_cast<int>(v.size()), v.data());
        v.resize(static_cast<size_t>(std::max(n, 0)));
        out.samples.push_back(std::move(v));
    }
    for (long long a = 0; a < hdr->annotations_in_file; ++a) {
        edf_annotation_struct annot{};
        edf_get_annotation(hdr->handle, static_cast<int>(a), &annot);
        out.annotations.push_back({annot.onset, annot.duration, annot.annotation});
    }
    edfclose_file(hdr->handle);
    return out;
}

void write_annotated_edf(const std::filesystem::path& path, const std::vector<int>& rates, int records,
                         const std::vector<WrittenAnnotation>& annotations, bool bdf, int start_s)
{
    const int n = static_cast<int>(rates.size());
    const int handle =
        edfopen_file_writeonly(path.c_str(), bdf ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS, n);
    if (handle < 0) throw std::runtime_error("EDFlib cannot create " + path.string());
    set_fixture_start(handle, start_s);
    // Largest value of a 24-bit or 16-bit sample; the minimum is one further from zero.
    const int dig = bdf ? 8388607 : 32767;
    for (int s = 0; s < n; ++s) {
        edf_set_samplefrequency(handle, s, rates[s]);
        // Ranges whose scale is no round number, so that any other conversion shows.
        edf_set_physical_maximum(handle, s, 3276.7 + s * 0.37);
        edf_set_physical_minimum(handle, s, -3187.3 - s * 1.1);
        edf_set_digital_maximum(handle, s, dig);
        edf_set_digital_minimum(handle, s, -dig - 1);
        edf_set_label(handle, s, ("S" + std::to_string(s)).c_str());
        edf_set_physical_dimension(handle, s, "uV");
    }
    std::vector<int> buf;
    // EDFlib takes one signal's share of one record per call, in signal order, so the record loop
    // must be the outer one.
    for (int r = 0; r < records; ++r)
        for (int s = 0; s < n; ++s) {
            buf.resize(static_cast<size_t>(rates[s]));
            for (int i = 0; i < rates[s]; ++i) {
                // Position in the whole signal, so values do not repeat from record to record. For
                // EDF, signal 0 starts at -32767, then -24848; signal 1 starts at 6427.
                const long long k = static_cast<long long>(r) * rates[s] + i;
                buf[static_cast<size_t>(i)] =
                    static_cast<int>((k * 7919 + s * 104729) % (2LL * dig + 1)) - dig;
            }
            if (edfwrite_digital_samples(handle, buf.data()) != 0) {
                edfclose_file(handle);
                throw std::runtime_error("EDFlib write failed");
            }
        }
    // EDFlib takes these times in units of 100 microseconds: 1.25 s becomes 12500.
    for (const auto& a : annotations)
        edfwrite_annotation_utf8(handle, std::llround(a.onset_s * 10000),
                                 a.duration_s < 0 ? -1 : std::llround(a.duration_s * 10000), a.text.c_str());
    edfclose_file(handle);
}

// Needs an undamaged file with at least one record, since the record size is the data size divided
// by the header's count. The signal count includes the annotation signal: two channels give 256 x
// (3 + 1) = 1024 header bytes.
RecordLayout record_layout(const std::string& bytes)
{
    const size_t ns = std::stoul(bytes.substr(252, 4));
    const size_t header = 256 * (ns + 1);
    const size_t records = std::stoul(bytes.substr(236, 8));
    return {header, (bytes.size() - header) / records};
}
