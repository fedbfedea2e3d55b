#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BatchManifest.h"

namespace CLI {
class App;
}

// How `batch --slurm` writes and submits its job scripts.
struct SlurmOptions {
    bool enabled = false;
    std::string partition, time, mem;  // empty: the cluster's defaults
    int cpus_per_task = 0;             // 0: the cluster's default
    int max_parallel = 0;              // 0: no limit on tasks at once
    bool script_only = false;
};

// One output a batch can make per case: the single command that makes it, the file
// it writes in the case's folder and what it adds to that command.
struct BatchOutput {
    std::string key;      // as --outputs names it: "png", "csv", "trends"...
    std::string command;  // "dsa", "csv", "trends", "spectrogram"
    std::string file;     // "dsa.png", "dsa.csv", "trends.csv"...
    std::vector<std::string> extra;
};

// The outputs --outputs knows, in the order they are made.
const std::vector<BatchOutput>& batch_outputs();

struct BatchOptions {
    std::string manifest;
    std::string outdir;
    std::string outputs = "png,csv";
    int jobs = 0;  // 0: the number of cores
    bool quiet = false;
    bool force = false;
    int case_index = -1;    // a worker: this case only
    bool gather = false;    // write the summary and the contact sheet from the case records
    std::string ran_cases;  // with gather: the cases this run made (as --array lists them)
    SlurmOptions slurm;
    // The single commands' options as typed, for every command that takes them.
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
    std::vector<std::pair<std::string, std::string>> given;  // name, value ("" for flags), in table order
};

// Adds the batch's own options and every option of dsa, csv, spectrogram and trends
// that a batch passes on.
void add_batch_options(CLI::App& cmd, BatchOptions& opt);

// After parsing: fills `given` from what was typed.
void collect_given_options(CLI::App& cmd, BatchOptions& opt);

// The value typed for a passed-on option ("" for a flag), or none when it was not given.
const std::string* given_option(const BatchOptions& opt, const std::string& name);

// The chosen outputs, in the order they are made; throws CLI::ValidationError for an
// unknown key or none.
std::vector<BatchOutput> chosen_outputs(const BatchOptions& opt);

// The single command line (after the program's name) that makes `output` for `c` in
// `case_dir`: the command, the case's files, -o, the command's extra arguments and
// every given option that command takes, the case's channel and start overriding the
// batch's. The parameter record stores this line.
std::vector<std::string> single_command(const BatchOptions& opt, const BatchCase& c,
                                        const BatchOutput& output, const std::string& case_dir);

// The batch's options to hand on to a worker or a Slurm task: the given options,
// --outputs and --force (not --jobs, --quiet, --slurm and its options).
std::vector<std::string> forwarded_batch_options(const BatchOptions& opt);

// The dB range every case is drawn with, from --min-db and --max-db (truncated to whole
// dB as the DSA does).
std::pair<int, int> batch_db_range(const BatchOptions& opt);
