/*
 * Builds the spectral table and the sample table as whole strings in memory, and writes such a
 * text to disk through write_whole_file, so a table that fails to build never touches the target.
 */
#include "files/CSVTable.h"

#include <stdexcept>

#include "files/AtomicOutput.h"
#include "files/NumberText.h"

std::string dsa_csv_text(const DSAMatrix& matrix, std::span<const double> row_labels, double T_fast)
{
    // The loop below indexes row_labels by row without a bounds check, so the sizes must agree
    // first.
    if (row_labels.size() != static_cast<size_t>(matrix.rows))
        throw std::invalid_argument("DSA CSV: one row label per matrix row is needed");
    std::string out;
    // About 20 characters per field is generous for dB values of shortest form.
    out.reserve(static_cast<size_t>(matrix.rows + 1) * static_cast<size_t>(matrix.cols + 1) * 20);
    out += "Frequency (Hz) \\ Time (min)";
    for (int c = 0; c < matrix.cols; ++c) {
        out += ',';
        // Computed from the column number, so rounding errors do not add up: with T_fast 30,
        // column 3 gives 1.5 minutes.
        append_number_text(out, T_fast * c / 60);
    }
    for (int r = 0; r < matrix.rows; ++r) {
        out += '\n';
        append_number_text(out, row_labels[static_cast<size_t>(r)]);
        for (int c = 0; c < matrix.cols; ++c) {
            out += ',';
            append_number_text(out, matrix.at(r, c));
        }
    }
    return out;
}

std::string time_csv_text(std::span<const double> samples_mV, int64_t first_index, double sampleRate)
{
    std::string out;
    // 24 is the header's length and 32 an estimate per line; a longer text merely reallocates.
    out.reserve(24 + samples_mV.size() * 32);
    out += "Time (s), Amplitude (uV)";
    for (size_t i = 0; i < samples_mV.size(); ++i) {
        out += '\n';
        // The index is summed as an integer before the division: first_index 500 and i 250 at 250
        // Hz give 3 s.
        append_number_text(out, static_cast<double>(first_index + static_cast<int64_t>(i)) / sampleRate);
        out += ',';
        append_number_text(out, samples_mV[i] * 1000.0);
    }
    return out;
}

namespace {
[[noreturn]] void fail(const std::filesystem::path& target, const std::string& reason)
{
    throw std::runtime_error("Unable to write CSV file '" + target.string() + "': " + reason);
}
}  // namespace

void write_csv_file(const std::filesystem::path& target, std::string_view text, LinkAtTarget links)
{
    try {
        write_whole_file(target, text, links);
    } catch (const OutputWriteError& e) {
        // Passes on the bare reason, since what() already carries its own "Unable to write"
        // prefix.
        fail(target, e.reason());  // in the table's own wording
    }
}
