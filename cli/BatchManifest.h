#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// One case of a batch: its name (a plain folder name under the output folder) and
// its EDF files, with the start time and channel it overrides, if any.
struct BatchCase {
    std::string name;
    std::vector<std::string> files;  // absolute paths, in matched order
    std::string start;               // minutes as typed; empty: the batch's --start
    std::string channel;             // "L1".."R2"; empty: the batch's --channel
};

struct BatchManifest {
    std::filesystem::path path;    // absolute
    std::filesystem::path folder;  // what the files' relative paths start from
    std::vector<BatchCase> cases;  // in manifest order
};

// Every bad row of a manifest, one line each ("row 3 (case \"a\"): no file matches ...").
class ManifestError : public std::runtime_error {
public:
    explicit ManifestError(std::vector<std::string> problems);
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

// Reads a manifest: a CSV table with a header (columns case, files, and optionally
// start and channel; files are paths or glob patterns separated by ";", relative to
// the manifest's folder), or a folder whose sub-folders are the cases (every .edf and
// .bdf file directly in each). Throws ManifestError listing every bad row: no
// files, a name that is not a plain folder name, a duplicate case, a start that is no
// number, an unknown channel.
// `outdir`, when it lies in a folder manifest, is not one of its cases, nor is a folder
// holding a summary.csv (an earlier batch's output).
BatchManifest read_manifest(const std::filesystem::path& path, const std::filesystem::path& outdir);

// Whether `name` can be a case's folder: not empty, no "/" or "\", not "." or "..", no
// leading ".", no control characters, and none of the batch's own names in the output
// folder (slurm, logs, summary.csv, contact_sheet.png, contact_sheet.pdf).
bool is_plain_case_name(const std::string& name);
