#pragma once
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BatchCaseRecord.h"
#include "BatchManifest.h"
#include "BatchOptions.h"

// What became of one case in a run: "done" (made by this run), "skipped" (done
// before and unchanged), "failed" with its reason.
struct CaseOutcome {
    const BatchCase* batch_case = nullptr;
    std::optional<CaseRecord> record;
    std::string status;
    std::string reason;
};

// The outcome of every case from the case records left in the output folder;
// `ran` holds the indices of the cases this run set out to make. A case without a
// record did not finish.
std::vector<CaseOutcome> case_outcomes(const BatchOptions& opt, const BatchManifest& manifest,
                                       const std::set<int>& ran);

// OUTDIR/summary.csv: one row per case in manifest order (files, duration, rate,
// channel and its label, loader warnings, status, reason, the dB range, the trend
// medians, the outputs), written atomically. Throws std::runtime_error.
std::filesystem::path write_summary(const BatchOptions& opt, const BatchManifest& manifest,
                                    const std::vector<CaseOutcome>& outcomes);

// The summary and the contact sheet of a run from what its cases left, a line about
// each, and each failed case with its reason on standard error. Returns 0 when every
// case is done or skipped, else 1.
int gather_batch(const BatchOptions& opt, const BatchManifest& manifest, const std::set<int>& ran);

// The indices that an index list names: "0-5", "1,3,7-9" (as sbatch --array takes them).
std::set<int> index_list(const std::string& text);
// The shortest such list for a set of indices.
std::string index_list_text(const std::set<int>& indices);
