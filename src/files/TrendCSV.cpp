/*
 * Builds a whole CSV text in memory and returns it as one string. Both public functions write a
 * header line first, then one line per row. header_fields and row_fields must list the same
 * columns in the same order, since nothing else ties a value to its name. The time is written
 * without a comma and each later piece brings its own in front, so optional columns can simply be
 * appended. The two-sided version runs the same helpers once per side, then adds the asymmetry
 * columns.
 */
#include "files/TrendCSV.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "files/AnnotationCSV.h"
#include "files/NumberText.h"

namespace {

// Band edges as a reader writes them: 0.5, 4, 39.6 (six significant digits).
std::string edge_text(double hz)
{
    std::ostringstream text;
    text << hz;
    return text.str();
}

// The columns of one table after Time (s), each name led by `prefix`.
std::string header_fields(const TrendTable& table, const std::string& prefix)
{
    // Read at 0 to kTrendBands - 1 without a check, so the list must hold at least that many
    // edges.
    const auto& edges = table.options.band_edges_hz;
    std::string h = "," + prefix + "SEF50 (Hz)," + prefix + "SEF" + std::to_string(table.options.sefPercent) +
                    " (Hz)," + prefix + "SEF95 (Hz)," + prefix + "Peak (Hz)," + prefix + "Total " +
                    edge_text(edges[0]) + "-" + edge_text(table.f_top) + " Hz (dB)";
    for (int b = 0; b < kTrendBands; ++b) {
        // Each band ends where the next begins; the last has no next edge and ends at f_top, the
        // same top the Total column names.
        const double hi = b + 1 < kTrendBands ? edges[static_cast<std::size_t>(b + 1)] : table.f_top;
        h += "," + prefix + kTrendBandNames[static_cast<std::size_t>(b)] + " " +
             edge_text(edges[static_cast<std::size_t>(b)]) + "-" + edge_text(hi) + " Hz (dB)";
    }
    for (int b = 0; b < kTrendBands; ++b)
        h += "," + prefix + kTrendBandNames[static_cast<std::size_t>(b)] + " (fraction)";
    h += "," + prefix + "BSR (%)";
    if (table.artefact_columns) {
        for (ArtefactKind kind : kArtefactKindList) h += "," + prefix + artefact_kind_name(kind);
        h += "," + prefix + "Artefacts";
    }
    return h;
}

// The comma goes out even when the value is missing, so later columns stay in place.
void field(std::string& out, const std::optional<double>& value)
{
    out += ',';
    if (value) append_number_text(out, *value);
}

void row_fields(std::string& out, const TrendTable& table, const TrendRow& row)
{
    field(out, row.sef50_hz);
    field(out, row.sef_hz);
    field(out, row.sef95_hz);
    field(out, row.peak_hz);
    field(out, row.total_db);
    for (const auto& v : row.band_db) field(out, v);
    for (const auto& v : row.band_fraction) field(out, v);
    field(out, row.bsr_percent);
    if (!table.artefact_columns) return;
    int count = 0;
    for (ArtefactKind kind : kArtefactKindList) {
        const bool flagged = has_artefact(row.artefacts, kind);
        count += flagged;
        out += ',';
        out += flagged ? '1' : '0';
    }
    out += ',';
    out += static_cast<char>('0' + count);  // at most the four kinds
}

// (L - R) / (L + R) of the band powers, none where a side has no value.
std::optional<double> asymmetry_index(const std::optional<double>& left_db,
                                      const std::optional<double>& right_db)
{
    if (!left_db || !right_db) return std::nullopt;
    // Decibels go back to linear power first: 10 dB against 0 dB gives 10 and 1, so the index is 9
    // / 11, about 0.82.
    const double l = std::pow(10.0, *left_db / 10.0), r = std::pow(10.0, *right_db / 10.0);
    // Written as a negated test so that a NaN sum is turned away along with a zero one, which two
    // underflowing powers would give.
    if (!(l + r > 0)) return std::nullopt;
    return (l - r) / (l + r);
}

}  // namespace

std::string trend_csv_text(const TrendTable& table, std::optional<ClockPoint> start_clock)
{
    std::string out = "Time (s)" + header_fields(table, "");
    if (start_clock) out += "," + std::string(kDateTimeColumn);
    // An estimate of the row length that only spares reallocations; longer rows still fit.
    out.reserve(out.size() + table.rows.size() * 280);
    for (const TrendRow& row : table.rows) {
        out += '\n';
        append_number_text(out, row.time_s);
        row_fields(out, table, row);
        if (start_clock) out += "," + iso_date_time(clock_after(*start_clock, row.time_s));
    }
    return out;
}

std::string bilateral_trend_csv_text(const TrendTable& left, const TrendTable& right,
                                     std::optional<ClockPoint> start_clock)
{
    std::string out = "Time (s)" + header_fields(left, "Left ") + header_fields(right, "Right ");
    for (int b = 0; b < kTrendBands; ++b)
        out += std::string(",") + kTrendBandNames[static_cast<std::size_t>(b)] + " asymmetry (L-R)/(L+R)";
    if (start_clock) out += "," + std::string(kDateTimeColumn);
    // Rows are paired by index, not by time, and each line takes its time from the left table.
    const size_t rows = std::min(left.rows.size(), right.rows.size());
    out.reserve(out.size() + rows * 600);
    for (size_t i = 0; i < rows; ++i) {
        out += '\n';
        append_number_text(out, left.rows[i].time_s);
        row_fields(out, left, left.rows[i]);
        row_fields(out, right, right.rows[i]);
        for (int b = 0; b < kTrendBands; ++b)
            field(out, asymmetry_index(left.rows[i].band_db[static_cast<std::size_t>(b)],
                                       right.rows[i].band_db[static_cast<std::size_t>(b)]));
        if (start_clock) out += "," + iso_date_time(clock_after(*start_clock, left.rows[i].time_s));
    }
    return out;
}
