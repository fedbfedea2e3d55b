#pragma once
#include <filesystem>
#include <string>
#include <vector>

// EDFlib's own reading of a file, the reference the lenient reader must match, and an
// EDFlib writer for files with annotations (EDF+ or BDF+).
struct EDFlibReading {
    std::vector<std::vector<double>> samples;  // every ordinary signal, physical values
    struct Annotation {
        long long onset_ticks;  // 100 ns
        std::string duration;   // as written, empty when none
        std::string text;
    };
    std::vector<Annotation> annotations;
};
// Throws std::runtime_error with EDFlib's code when EDFlib refuses the file. Without
// `annotations`, EDFlib neither reads nor checks the annotation lists.
EDFlibReading read_with_edflib(const std::filesystem::path& path, bool annotations = true);

struct WrittenAnnotation {
    double onset_s;
    double duration_s;  // negative: none
    std::string text;   // UTF-8
};
// `rates` samples per 1 s record for each signal, values of signal s at sample i from
// a fixed pattern that spans the digital range; bdf writes 24-bit BDF+.
void write_annotated_edf(const std::filesystem::path& path, const std::vector<int>& rates, int records,
                         const std::vector<WrittenAnnotation>& annotations, bool bdf = false,
                         int start_s = 0);

// The layout of a written file: header bytes and data record bytes.
struct RecordLayout {
    size_t header, record;
};
RecordLayout record_layout(const std::string& bytes);
