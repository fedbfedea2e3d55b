/*
 * Builds the list of cases from either a CSV table or a folder of case folders. read_manifest
 * picks the form, and both readers pass each case name through check_case and gather problems as
 * they go. They throw one ManifestError with the gathered list at the end, so a caller gets a
 * manifest without known problems or none at all. A bad header ends the reading of a table before
 * its rows are looked at. The place of a case in the list is the index that workers are given, so
 * reading the same manifest again must give the same order.
 */
#include "BatchManifest.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "settings/FieldText.h"
#include "settings/Resolutions.h"

namespace fs = std::filesystem;

// what() gives just this general text; the single problems travel in the list.
ManifestError::ManifestError(std::vector<std::string> problems)
    : std::runtime_error("the manifest has bad rows"), problems_(std::move(problems))
{
}

namespace {
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The records of a CSV text: fields split at commas, double quotes around a field
// that holds commas, quotes ("" inside) or line feeds.
std::vector<std::vector<std::string>> csv_records(const std::string& text)
{
    // There is at least one record with one field from the start, so `back().back()` is valid even
    // for the first character. A text that ends in a line feed leaves one blank record at the end,
    // which the table reader skips.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Taken anew for each character, because adding a field or record may move the strings and
        // leave an older reference dangling.
        std::string& field = records.back().back();
        if (quoted) {
            // A doubled quote must be tested before a single one, or it would end the field:
            // "a""b" gives a"b.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            records.back().emplace_back();
        } else if (ch == '\n') {
            records.emplace_back(1);
        } else if (ch != '\r') {
            // A carriage return outside quotes is dropped, so lines ending in CR LF read the same
            // as those ending in LF.
            field += ch;
        }
    }
    return records;
}

bool blank_record(const std::vector<std::string>& record)
{
    // A row of bare commas such as ",,," counts as blank too.
    return std::all_of(record.begin(), record.end(), [](const std::string& f) { return trimmed(f).empty(); });
}

// The folder part of a pattern is a path, not a pattern: its glob characters are escaped.
std::string glob_escaped(const std::string& path)
{
    std::string escaped;
    for (const char ch : path) {
        if (ch == '*' || ch == '?' || ch == '[' || ch == ']' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    return escaped;
}

std::vector<std::string> matches(const fs::path& folder, const std::string& pattern)
{
    const std::string full =
        fs::path(pattern).is_absolute() ? pattern : glob_escaped((folder / "").string()) + pattern;
    glob_t found{};
    std::vector<std::string> paths;
    // Flag 0 leaves backslash escapes on, which the escaped folder needs, and has glob sort its
    // results. No match and a failed search both give an empty list.
    if (::glob(full.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            // Normalising gives x/../b.edf and b.edf the same text, so the caller can spot a file
            // that was matched twice.
            const fs::path p = fs::path(found.gl_pathv[i]).lexically_normal();
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) paths.push_back(p.string());
        }
    ::globfree(&found);
    return paths;
}

// Gives the channel in the map's own spelling whatever the case of the input, or an empty string
// when it is unknown.
std::string channel_name(const std::string& text)
{
    for (const auto& entry : channel_map())
        if (lower(text) == lower(entry.name)) return entry.name;
    return {};
}

bool is_edf_name(const fs::path& p)
{
    const std::string ending = lower(p.extension().string());
    return ending == ".edf" || ending == ".bdf";
}

// The checks every case passes, whichever form the manifest has.
void check_case(const BatchCase& c, const std::string& where, std::set<std::string>& names,
                std::vector<std::string>& problems)
{
    // A refused name is not added to `names`, so two rows with an empty name are each reported as
    // not plain, but not as named twice.
    if (!is_plain_case_name(c.name))
        problems.push_back(where + ": the case name \"" + c.name +
                           "\" is not a plain folder name inside the output folder");
    else if (!names.insert(c.name).second)
        problems.push_back(where + ": the case \"" + c.name + "\" is named twice");
}

BatchManifest read_folder(const fs::path& folder, const fs::path& outdir)
{
    BatchManifest manifest{folder, folder, {}};
    std::vector<fs::path> subfolders;
    // On a first run the output folder may not exist yet; with an error code `equivalent` then
    // returns false instead of throwing, and the sub-folder is kept.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder))
        // The output folder, and any earlier batch's (its summary.csv tells), hold no case.
        if (entry.is_directory() && !fs::equivalent(entry.path(), outdir, ec) &&
            !fs::exists(entry.path() / "summary.csv", ec))
            subfolders.push_back(entry.path());
    // A directory is listed in no promised order. Without sorting, a worker reading the folder
    // again could find another case under its index.
    std::sort(subfolders.begin(), subfolders.end());
    std::vector<std::string> problems;
    std::set<std::string> names;
    for (const auto& sub : subfolders) {
        BatchCase c{sub.filename().string(), {}, {}, {}};
        for (const auto& entry : fs::directory_iterator(sub))
            if (entry.is_regular_file() && is_edf_name(entry.path()))
                c.files.push_back(entry.path().string());
        // The order is that of the text, so part10.edf comes before part2.edf.
        std::sort(c.files.begin(), c.files.end());
        const std::string where = "folder \"" + c.name + "\"";
        check_case(c, where, names, problems);
        if (c.files.empty()) problems.push_back(where + ": no .edf or .bdf file in it");
        manifest.cases.push_back(std::move(c));
    }
    if (manifest.cases.empty() && problems.empty())
        problems.push_back(folder.string() + ": no case folders in it");
    if (!problems.empty()) throw ManifestError(problems);
    return manifest;
}

BatchManifest read_table(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ManifestError({path.string() + ": cannot be read"});
    std::stringstream text;
    text << in.rdbuf();
    auto records = csv_records(text.str());
    // Relative patterns start from the table's own folder, not from the current directory.
    BatchManifest manifest{path, path.parent_path(), {}};

    size_t header_at = 0;
    while (header_at < records.size() && blank_record(records[header_at])) ++header_at;
    if (header_at == records.size()) throw ManifestError({path.string() + ": empty, no header"});
    int case_col = -1, files_col = -1, start_col = -1, channel_col = -1;
    std::vector<std::string> problems;
    const auto& header = records[header_at];
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string name = lower(trimmed(header[i]));
        // Columns may come in any order and letter case: "Files, CASE" sets files_col to 0 and
        // case_col to 1. A column that is absent stays at -1, which the rows read as an empty
        // field.
        int* col = name == "case"      ? &case_col
                   : name == "files"   ? &files_col
                   : name == "start"   ? &start_col
                   : name == "channel" ? &channel_col
                                       : nullptr;
        if (!col)
            problems.push_back("header: unknown column \"" + trimmed(header[i]) +
                               "\" (the columns are case, files, start, channel)");
        else
            *col = static_cast<int>(i);
    }
    if (case_col < 0 || files_col < 0) problems.push_back("header: the columns case and files are required");
    if (!problems.empty()) throw ManifestError(problems);

    std::set<std::string> names;
    for (size_t r = header_at + 1; r < records.size(); ++r) {
        const auto& record = records[r];
        if (blank_record(record)) continue;
        // A row may be shorter than the header; the fields it lacks read as empty.
        auto field = [&](int col) {
            return col >= 0 && size_t(col) < record.size() ? trimmed(record[col]) : "";
        };
        BatchCase c{field(case_col), {}, field(start_col), field(channel_col)};
        // Counts records from 1, with the header and blank ones included: a header in the first
        // record puts the first case at row 2. A quoted field that spans several lines still
        // counts as part of one row.
        const std::string where = "row " + std::to_string(r + 1) + " (case \"" + c.name + "\")";
        check_case(c, where, names, problems);
        std::stringstream patterns(field(files_col));
        std::string pattern;
        // Tells a field without patterns, such as " ; ", from one whose patterns match nothing, so
        // that each gets one fitting message.
        bool any_pattern = false;
        while (std::getline(patterns, pattern, ';')) {
            pattern = trimmed(pattern);
            if (pattern.empty()) continue;
            any_pattern = true;
            const auto found = matches(manifest.folder, pattern);
            if (found.empty()) problems.push_back(where + ": no file matches \"" + pattern + "\"");
            // Files keep the order of the patterns and a repeat is dropped: with a.edf and b.edf
            // present, "b.edf;*.edf" gives b.edf, then a.edf.
            for (const auto& f : found)
                if (std::find(c.files.begin(), c.files.end(), f) == c.files.end()) c.files.push_back(f);
        }
        if (!any_pattern) problems.push_back(where + ": no files");
        if (!c.start.empty()) {
            try {
                // The number is read only to test it; the case keeps the start as text.
                if (read_real_field("start", c.start) < 0)
                    problems.push_back(where + ": the start is negative");
            } catch (const FieldError& e) {
                problems.push_back(where + ": the start " + e.reason());
            }
        }
        if (!c.channel.empty()) {
            const std::string name = channel_name(c.channel);
            if (name.empty())
                problems.push_back(where + ": unknown channel \"" + c.channel + "\" (L1, L2, R1 or R2)");
            // With one spelling, "r1" and "R1" count as the same channel when the batch picks
            // which command lines to test.
            c.channel = name;
        }
        manifest.cases.push_back(std::move(c));
    }
    if (manifest.cases.empty() && problems.empty()) problems.push_back(path.string() + ": no cases in it");
    if (!problems.empty()) throw ManifestError(problems);
    return manifest;
}
}  // namespace

bool is_plain_case_name(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.front() == '.') return false;
    // Bytes are compared as unsigned, so those of UTF-8 letters (0x80 and up) are allowed and only
    // control characters and separators are refused.
    for (const unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7f) return false;
    // The batch uses these names itself in the output folder, where a case of the same name would
    // collide with them.
    for (const char* own : {"slurm", "logs", "summary.csv", "contact_sheet.png", "contact_sheet.pdf"})
        if (name == own) return false;
    return true;
}

BatchManifest read_manifest(const fs::path& path, const fs::path& outdir)
{
    std::error_code ec;
    // The absolute path is kept in the manifest and handed to the workers, so it no longer depends
    // on the current directory.
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (fs::is_directory(absolute, ec)) return read_folder(absolute, outdir);
    if (!fs::is_regular_file(absolute, ec)) throw ManifestError({path.string() + ": no such file or folder"});
    return read_table(absolute);
}
