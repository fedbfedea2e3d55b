#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BatchTrendSummary.h"

// What a worker leaves in a case's folder as case.json, written last: whether the case
// is done or failed (and why), what the loader found and what the summary tells of it.
// A case folder without it holds no finished case.
struct CaseRecord {
    std::string name;
    std::string status;  // "done" or "failed"
    std::string reason;  // why it failed; empty when done
    std::vector<std::string> files;
    std::optional<double> duration_s, sample_rate_hz;
    std::string channel, label;
    int loader_warnings = 0;
    int min_db = 0, max_db = 0;
    std::optional<TrendSummary> trends;  // when trends were made
    std::vector<std::string> outputs;    // file names in the case's folder, in the order made
};

inline constexpr const char* kCaseRecordName = "case.json";

// Writes the record atomically into `case_dir`. Throws std::runtime_error.
void write_case_record(const std::filesystem::path& case_dir, const CaseRecord& record);

// The record in `case_dir`, or none when there is none or it cannot be read.
std::optional<CaseRecord> read_case_record(const std::filesystem::path& case_dir);
