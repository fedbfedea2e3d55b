/*
 * Reduces a case's trend table to a few numbers. The header row is read first and gives the
 * position of each wanted column, every later row then adds its values to one list per column, and
 * at the end the lists become medians, or a mean for the last. The order in which the columns are
 * looked up is also the order of the lists, so the two steps must change together.
 */
#include "BatchTrendSummary.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline yields nothing after a final comma: "1,2," would give two fields, and this adds the
    // empty third.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

// Takes its own copy, since it sorts. For 1, 2, 3, 10 the result is (2 + 3) / 2 = 2.5.
std::optional<double> median(std::vector<double> v)
{
    if (v.empty()) return std::nullopt;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
}  // namespace

TrendSummary summarise_trend_table(const std::filesystem::path& table)
{
    std::ifstream in(table, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the trend table " + table.string() + ".");
    std::string line;
    std::getline(in, line);
    const auto header = split(line);
    auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        if (at == header.end()) throw std::runtime_error("The trend table has no column \"" + name + "\".");
        return static_cast<size_t>(at - header.begin());
    };
    // Index 0 is SEF95, 1 to kTrendBands are the bands, the last is BSR.
    std::vector<size_t> columns{column("SEF95 (Hz)")};
    for (const char* band : kTrendBandNames) columns.push_back(column(std::string(band) + " (fraction)"));
    columns.push_back(column("BSR (%)"));

    std::vector<std::vector<double>> values(columns.size());
    while (std::getline(in, line)) {
        const auto fields = split(line);
        for (size_t k = 0; k < columns.size(); ++k)
            if (columns[k] < fields.size() && !fields[columns[k]].empty())
                values[k].push_back(std::strtod(fields[columns[k]].c_str(), nullptr));
    }
    TrendSummary summary;
    summary.sef95_median_hz = median(values[0]);
    for (int b = 0; b < kTrendBands; ++b) summary.fraction_median[b] = median(values[1 + b]);
    const auto& bsr = values.back();
    if (!bsr.empty()) {
        double sum = 0;
        for (const double v : bsr) sum += v;
        summary.bsr_mean_pct = sum / static_cast<double>(bsr.size());
    }
    return summary;
}
