/*
 * Turns a CaseRecord into the JSON text of a case's record file and back. The writer fills a fixed
 * set of keys, with null for each number that is not known and for trends that were not made, so
 * the reader can require every key it asks for. A file that is cut short, lacks a key or holds a
 * wrong type raises an exception inside the reader, which gives no record at all instead of a
 * half-filled one. A field added to one side has to be added to the other.
 */
#include "BatchCaseRecord.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "files/CSVTable.h"
#include "settings/Version.h"

namespace {
nlohmann::json optional_json(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nullptr; }

// The key must still be there: `at` throws for a missing key before this is called, so only an
// explicit null means "not known".
std::optional<double> optional_value(const nlohmann::json& j)
{
    if (j.is_null()) return std::nullopt;
    return j.get<double>();
}
}  // namespace

void write_case_record(const std::filesystem::path& case_dir, const CaseRecord& r)
{
    nlohmann::json j = {
        {"program", "orvanta-cli batch"},
        {"version", kOrvantaVersion},
        {"case", r.name},
        {"status", r.status},
        {"reason", r.reason},
        {"files", r.files},
        {"duration_s", optional_json(r.duration_s)},
        {"sample_rate_hz", optional_json(r.sample_rate_hz)},
        {"channel", r.channel},
        {"label", r.label},
        {"loader_warnings", r.loader_warnings},
        {"db_range", {r.min_db, r.max_db}},
        {"outputs", r.outputs},
        {"trends", nullptr},
    };
    if (r.trends) {
        // An unknown median keeps its place as null, since the reader matches the medians by
        // position alone.
        nlohmann::json fractions = nlohmann::json::array();
        for (const auto& f : r.trends->fraction_median) fractions.push_back(optional_json(f));
        j["trends"] = {{"sef95_median_hz", optional_json(r.trends->sef95_median_hz)},
                       {"fraction_medians", fractions},
                       {"bsr_mean_pct", optional_json(r.trends->bsr_mean_pct)}};
    }
    write_csv_file(case_dir / kCaseRecordName, j.dump(2) + "\n");
}

std::optional<CaseRecord> read_case_record(const std::filesystem::path& case_dir)
{
    std::ifstream in(case_dir / kCaseRecordName, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        const auto j = nlohmann::json::parse(in);
        CaseRecord r;
        r.name = j.at("case").get<std::string>();
        r.status = j.at("status").get<std::string>();
        r.reason = j.at("reason").get<std::string>();
        r.files = j.at("files").get<std::vector<std::string>>();
        r.duration_s = optional_value(j.at("duration_s"));
        r.sample_rate_hz = optional_value(j.at("sample_rate_hz"));
        r.channel = j.at("channel").get<std::string>();
        r.label = j.at("label").get<std::string>();
        r.loader_warnings = j.at("loader_warnings").get<int>();
        r.min_db = j.at("db_range").at(0).get<int>();
        r.max_db = j.at("db_range").at(1).get<int>();
        r.outputs = j.at("outputs").get<std::vector<std::string>>();
        if (!j.at("trends").is_null()) {
            const auto& t = j.at("trends");
            TrendSummary s;
            s.sef95_median_hz = optional_value(t.at("sef95_median_hz"));
            // A list shorter than the array makes `at(b)` throw, so the whole record counts as
            // unreadable.
            for (size_t b = 0; b < s.fraction_median.size(); ++b)
                s.fraction_median[b] = optional_value(t.at("fraction_medians").at(b));
            s.bsr_mean_pct = optional_value(t.at("bsr_mean_pct"));
            r.trends = s;
        }
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
