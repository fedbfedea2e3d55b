/*
 * Gathers what the cases left in their folders into summary.csv, a contact sheet and the closing
 * counts, and converts sets of case indices to and from the text of a Slurm array list.
 * gather_batch runs the chain: case_outcomes reads the case records, and write_summary and the
 * contact sheet work from the outcomes. The results come from the records on disk, so the
 * gathering can run in another process than the cases did. `ran` holds positions in
 * `manifest.cases`, so it fits only a manifest with the same order.
 */
#include "BatchSummary.h"

#include <iostream>
#include <sstream>

#include "BatchCase.h"
#include "ContactSheet.h"
#include "files/CSVTable.h"
#include "files/NumberText.h"
#include "spectral/TrendTable.h"

namespace fs = std::filesystem;

namespace {
// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" tape becomes "5"" tape".
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

// A missing value becomes an empty cell, so it cannot be mistaken for a measured 0.
std::string number(const std::optional<double>& v) { return v ? number_text(*v) : ""; }

// A file as the manifest's folder sees it, when it lies inside it.
std::string shown_path(const fs::path& file, const fs::path& folder)
{
    // Compares the paths as text, without touching the disk. With folder /data, /data/a/x.edf
    // gives a/x.edf, while /other/x.edf gives ../other/x.edf and is shown in full. The result is
    // empty when no relative path can be formed.
    const fs::path rel = file.lexically_relative(folder);
    if (rel.empty() || *rel.begin() == "..") return file.string();
    return rel.string();
}
}  // namespace

// Gives one outcome per case, in manifest order. Each starts as "failed" and leaves that state
// only through a record with status "done": "done" if this run made the case, "skipped" if an
// earlier one did. The outcomes point into `manifest`, which must outlive them.
std::vector<CaseOutcome> case_outcomes(const BatchOptions& opt, const BatchManifest& manifest,
                                       const std::set<int>& ran)
{
    std::vector<CaseOutcome> outcomes;
    for (size_t i = 0; i < manifest.cases.size(); ++i) {
        const BatchCase& c = manifest.cases[i];
        CaseOutcome outcome{&c, read_case_record(case_folder(opt, c)), "failed", ""};
        if (!outcome.record)
            outcome.reason = "unfinished: the case left no case record (see its log)";
        else if (outcome.record->status == "done")
            outcome.status = ran.count(static_cast<int>(i)) ? "done" : "skipped";
        else
            outcome.reason = outcome.record->reason;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

fs::path write_summary(const BatchOptions& opt, const BatchManifest& manifest,
                       const std::vector<CaseOutcome>& outcomes)
{
    // The cells are pushed onto each row in the order of this header, so a new column has to be
    // added at the same place in both.
    std::string text = "case,files,duration (s),sample rate (Hz),channel,label,loader warnings,status,reason,"
                       "dB range,SEF95 median (Hz)";
    for (const char* band : kTrendBandNames) text += std::string(",") + band + " median (fraction)";
    text += ",BSR mean (%),outputs\n";
    const auto [lo, hi] = batch_db_range(opt);
    for (const auto& o : outcomes) {
        const BatchCase& c = *o.batch_case;
        std::string files;
        for (const auto& f : c.files) files += (files.empty() ? "" : ";") + shown_path(f, manifest.folder);
        std::vector<std::string> row{c.name, files};
        // Without a record the measured cells stay empty, and the channel falls back to the one
        // the manifest sets for the case.
        const CaseRecord* r = o.record ? &*o.record : nullptr;
        row.push_back(r ? number(r->duration_s) : "");
        row.push_back(r ? number(r->sample_rate_hz) : "");
        row.push_back(r ? r->channel : c.channel);
        row.push_back(r ? r->label : "");
        // A record without a sample rate gets an empty cell instead of a warning count.
        row.push_back(r && r->sample_rate_hz ? std::to_string(r->loader_warnings) : "");
        row.push_back(o.status);
        row.push_back(o.reason);
        const std::string* range = given_option(opt, "--db-range");
        row.push_back(range && *range == "auto" ? "auto per case"
                                                : std::to_string(lo) + " to " + std::to_string(hi));
        // Null both without a record and for a record without trends. The trend cells are still
        // pushed, but empty, so the later columns keep their places.
        const TrendSummary* t = r && r->trends ? &*r->trends : nullptr;
        row.push_back(t ? number(t->sef95_median_hz) : "");
        for (int b = 0; b < kTrendBands; ++b) row.push_back(t ? number(t->fraction_median[b]) : "");
        row.push_back(t ? number(t->bsr_mean_pct) : "");
        std::string outputs;
        if (r)
            for (const auto& f : r->outputs) outputs += (outputs.empty() ? "" : ";") + c.name + "/" + f;
        row.push_back(outputs);
        std::string line;
        // An empty `line` marks the first field. This works because that field is the case's name,
        // which is_plain_case_name does not allow to be empty; an empty first field would lose its
        // comma and shift the row.
        for (const auto& field : row) line += (line.empty() ? "" : ",") + csv_field(field);
        text += line + "\n";
    }
    const fs::path path = fs::path(opt.outdir) / "summary.csv";
    write_csv_file(path, text);
    return path;
}

// Failed cases do not stop the gathering: they get a row, a tile marked "failed" and an error
// line. Only the exit code, 1 with at least one failure, reports them to the caller.
int gather_batch(const BatchOptions& opt, const BatchManifest& manifest, const std::set<int>& ran)
{
    const auto outcomes = case_outcomes(opt, manifest, ran);
    const fs::path summary = write_summary(opt, manifest, outcomes);
    std::vector<ContactTile> tiles;
    for (const auto& o : outcomes) {
        const fs::path tile = case_folder(opt, *o.batch_case) / kTileName;
        // With the error code, a file system error while looking for the tile counts as no tile
        // instead of throwing. The case then keeps its place on the sheet with an empty path.
        std::error_code ec;
        tiles.push_back({o.batch_case->name, o.status == "failed" ? "failed" : "",
                         o.status != "failed" && fs::is_regular_file(tile, ec) ? tile : fs::path()});
    }
    const auto [lo, hi] = batch_db_range(opt);
    const fs::path sheet = fs::path(opt.outdir) / "contact_sheet.png";
    write_contact_sheet(tiles, lo, hi, sheet);
    int done = 0, skipped = 0, failed = 0;
    for (const auto& o : outcomes) {
        (o.status == "done" ? done : o.status == "skipped" ? skipped : failed) += 1;
        if (o.status == "failed")
            std::cerr << "Error: " << o.batch_case->name << ": " << o.reason << std::endl;
    }
    std::cout << "Cases: " << done << " done, " << skipped << " skipped, " << failed << " failed.\n"
              << "Summary written to " << summary.string() << "\n"
              << "Contact sheet written to " << sheet.string() << " and "
              << fs::path(sheet).replace_extension(".pdf").string() << std::endl;
    return failed == 0 ? 0 : 1;
}

// Reads "0-2,5" as 0, 1, 2, 5. Empty parts are skipped, so an empty text gives an empty set, and a
// range that runs backwards adds nothing. std::stoi throws when a part does not start with a
// number or the number does not fit an int.
std::set<int> index_list(const std::string& text)
{
    std::set<int> indices;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty()) continue;
        const auto dash = part.find('-');
        const int first = std::stoi(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int i = first; i <= last; ++i) indices.insert(i);
    }
    return indices;
}

// The reverse of index_list. For 0, 1, 2, 5 the first round stretches `last` to 2 and writes
// "0-2", and the second writes ",5". The inner loop moves the iterator past the whole run, which
// is why the outer loop has no step of its own.
std::string index_list_text(const std::set<int>& indices)
{
    std::string text;
    for (auto it = indices.begin(); it != indices.end();) {
        const int first = *it;
        int last = first;
        while (++it != indices.end() && *it == last + 1) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(first);
        // A run of one is written as a bare number, a run of two already as a range: "3-4".
        if (last > first) {
            text += '-';
            text += std::to_string(last);
        }
    }
    return text;
}
