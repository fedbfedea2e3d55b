#include "files/TrendCSV.h"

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

std::string header(const TrendTable& table)
{
    const auto& edges = table.options.band_edges_hz;
    std::string h = "Time (s),SEF50 (Hz),SEF" + std::to_string(table.options.sefPercent) +
                    " (Hz),SEF95 (Hz),Peak (Hz),Total " + edge_text(edges[0]) + "-" + edge_text(table.f_top) +
                    " Hz (dB)";
    for (int b = 0; b < kTrendBands; ++b) {
        const double hi = b + 1 < kTrendBands ? edges[static_cast<std::size_t>(b + 1)] : table.f_top;
        h += std::string(",") + kTrendBandNames[static_cast<std::size_t>(b)] + " " +
             edge_text(edges[static_cast<std::size_t>(b)]) + "-" + edge_text(hi) + " Hz (dB)";
    }
    for (int b = 0; b < kTrendBands; ++b)
        h += std::string(",") + kTrendBandNames[static_cast<std::size_t>(b)] + " (fraction)";
    return h + ",BSR (%)";
}

void field(std::string& out, const std::optional<double>& value)
{
    out += ',';
    if (value) append_number_text(out, *value);
}

}  // namespace

std::string trend_csv_text(const TrendTable& table, std::optional<ClockPoint> start_clock)
{
    std::string out = header(table);
    if (start_clock) out += "," + std::string(kDateTimeColumn);
    out.reserve(out.size() + table.rows.size() * 280);
    for (const TrendRow& row : table.rows) {
        out += '\n';
        append_number_text(out, row.time_s);
        field(out, row.sef50_hz);
        field(out, row.sef_hz);
        field(out, row.sef95_hz);
        field(out, row.peak_hz);
        field(out, row.total_db);
        for (const auto& v : row.band_db) field(out, v);
        for (const auto& v : row.band_fraction) field(out, v);
        field(out, row.bsr_percent);
        if (start_clock) out += "," + iso_date_time(clock_after(*start_clock, row.time_s));
    }
    return out;
}
