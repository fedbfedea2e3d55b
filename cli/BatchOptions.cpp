/*
 * Turns the batch's command line into options, and those options back into argument lists for the
 * single commands, the workers and the Slurm tasks. The kPassed table drives the registering,
 * collecting and passing on, so a row added there reaches all of these steps. The order matters:
 * add_batch_options, then the CLI11 parse, then collect_given_options, because the functions that
 * build argument lists look up passed options in `given` and treat those missing there as not
 * typed. What a case sets itself comes in last, in single_command.
 */
#include "BatchOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

namespace {
// Each value is its own bit, so one table row can name several commands in a mask: kDsa |
// kSpectrogram is 1 + 4 = 5, and a csv output (2) does not match it.
enum Command : unsigned { kDsa = 1, kCsv = 2, kSpectrogram = 4, kTrends = 8 };
constexpr unsigned kSpectral = kDsa | kCsv | kSpectrogram | kTrends;
// Trends is left out, so --start and --slow-time are not put on a trends command line, even when
// the case sets a start of its own.
constexpr unsigned kWindowed = kDsa | kCsv | kSpectrogram;

// An option of the single commands that a batch passes on to those that take it.
struct PassedOption {
    // Serves three times: as the name registered with CLI11, as the key in `values` or `flags`,
    // and as the word written on the single command's line. It therefore has to be spelled just as
    // that command takes it.
    const char* name;
    // True when the option stands alone. The name is then passed on without a value word after it.
    bool flag;
    unsigned commands;
    const char* help;
};

// --channel and --start are passed on too, unless a case sets its own.
const PassedOption kPassed[] = {
    {"--channel", false, kSpectral, "EEG channel of the cases that set none (L1, L2, R1, R2)"},
    {"--start", false, kWindowed, "Start time, minutes, of the cases that set none"},
    {"--slow-time", false, kWindowed, "Slow time: length of the window, minutes"},
    {"--fast-time", false, kSpectral, "Fast time: length of one epoch, seconds"},
    {"--estimate", false, kSpectral, "periodogram or multitaper"},
    {"--nw", false, kSpectral, "Multitaper time-half-bandwidth NW"},
    {"--tapers", false, kSpectral, "Multitaper taper count K"},
    {"--resolution", false, kDsa | kSpectrogram, "Image size: 360p ... 4k"},
    {"--min-db", false, kDsa | kSpectrogram, "Bottom of the one colour scale of every case, dB"},
    {"--max-db", false, kDsa | kSpectrogram, "Top of the one colour scale of every case, dB"},
    {"--db-range", false, kDsa | kSpectrogram,
     "fixed: every case from --min-db to --max-db; auto: each case its own range (the summary says so)"},
    {"--db-low-percentile", false, kDsa | kSpectrogram, "With --db-range auto: the range's low percentile"},
    {"--db-high-percentile", false, kDsa | kSpectrogram, "With --db-range auto: the range's high percentile"},
    {"--title", false, kDsa, "auto: a title line above each still; none: no title"},
    {"--font-size", false, kDsa | kSpectrogram, "Axis label font size, points"},
    {"--tick-size", false, kDsa, "Tick label font size of animations, points"},
    {"--annotations", true, kDsa, "Mark the EDF+ annotations on the DSA"},
    {"--time-amplitude", false, kDsa, "Half-height of an animation's time trace, uV"},
    {"--sef", true, kDsa, "Animation: the SEF line over the DSA"},
    {"--sound", true, kDsa, "MP4 animation: the sonified sound track"},
    {"--freq-panel", true, kDsa, "Animation: the spectrum panel"},
    {"--time-panel", true, kDsa, "Animation: the time trace panel"},
    {"--sef-panel", true, kDsa, "Animation: the SEF history panel"},
    {"--start-azimuth", false, kSpectrogram, "3D: azimuth of the start view"},
    {"--start-elevation", false, kSpectrogram, "3D: elevation of the start view"},
    {"--end-azimuth", false, kSpectrogram, "3D animation: azimuth of the end view"},
    {"--end-elevation", false, kSpectrogram, "3D animation: elevation of the end view"},
    {"--floor-height", false, kSpectrogram, "3D: how far below --min-db the floor lies, dB"},
    {"--smoothing", false, kSpectrogram, "3D: median smoothing radius"},
    {"--no-angle-reset", true, kSpectrogram, "3D animation: stop at the end view"},
    {"--mesh", true, kSpectrogram, "3D: a triangulated surface"},
    {"--solid", true, kSpectrogram, "STL: a closed solid"},
    {"--band-edges", false, kTrends, "Trends: lower edges of the five bands, Hz (comma-separated)"},
    {"--bsr-threshold", false, kTrends, "Trends: burst suppression threshold, uV"},
    {"--bsr-min-duration", false, kTrends, "Trends: burst suppression minimum duration, s"},
    {"--bsr-window", false, kTrends, "Trends: burst suppression window, s"},
};

// Any name other than the first three falls through to kTrends. A new command in batch_outputs
// needs a line of its own here, or its outputs would be given the trends options.
unsigned command_bit(const std::string& command)
{
    if (command == "dsa") return kDsa;
    if (command == "csv") return kCsv;
    if (command == "spectrogram") return kSpectrogram;
    return kTrends;
}
}  // namespace

// The pointer leads into `opt.given`, so it is good only until collect_given_options fills that
// list again. A flag that was typed yields a pointer to an empty string, which is why callers test
// the pointer and not the text.
const std::string* given_option(const BatchOptions& opt, const std::string& name)
{
    for (const auto& [n, v] : opt.given)
        if (n == name) return &v;
    return nullptr;
}

const std::vector<BatchOutput>& batch_outputs()
{
    // Built on the first call and kept until the program ends, so references to it stay valid. All
    // of a case's outputs share one folder, so the file names must differ: "csv" and "samples" run
    // the same command, but write dsa.csv and samples.csv.
    static const std::vector<BatchOutput> outputs = {
        {"png", "dsa", "dsa.png", {}},
        {"jpg", "dsa", "dsa.jpg", {}},
        {"svg", "dsa", "dsa.svg", {}},
        {"pdf", "dsa", "dsa.pdf", {}},
        {"csv", "csv", "dsa.csv", {}},
        {"samples", "csv", "samples.csv", {"--table", "time"}},
        {"trends", "trends", "trends.csv", {}},
        {"3d", "spectrogram", "terrain.png", {}},
        {"stl", "spectrogram", "terrain.stl", {}},
        {"mp4", "dsa", "dsa.mp4", {}},
        {"gif", "dsa", "dsa.gif", {}},
    };
    return outputs;
}

// CLI11 keeps references to the fields of `opt` and writes to them while parsing, so `opt` must
// stay alive and in place until the parse is over.
void add_batch_options(CLI::App& cmd, BatchOptions& opt)
{
    cmd.add_option("manifest", opt.manifest,
                   "CSV table of the cases (columns case, files, start, channel) or a folder of case folders")
        ->required()
        ->type_name("MANIFEST");
    cmd.add_option("-o,--output", opt.outdir,
                   "Output folder: one folder per case, summary.csv, contact sheet")
        ->required()
        ->type_name("OUTDIR");
    // Built from the output table, so the help text follows it when a key is added or removed.
    std::string keys;
    for (const auto& o : batch_outputs()) keys += (keys.empty() ? "" : ", ") + o.key;
    cmd.add_option("--outputs", opt.outputs, "What each case gets, comma-separated: " + keys)
        ->capture_default_str()
        ->type_name("LIST");
    // The check runs on typed values only. The default of 0 lies outside the range and still
    // stands when --jobs is not given.
    cmd.add_option("--jobs", opt.jobs,
                   "Cases at once, each in its own process (default: the number of cores)")
        ->check(CLI::Range(1, 4096));
    cmd.add_flag("--quiet", opt.quiet, "No progress bar");
    cmd.add_flag("--force", opt.force, "Make every case again, also those already done");
    // Indexing the maps creates the entry that CLI11 will write to. std::map does not move its
    // entries when others are added, so the references taken in earlier rounds stay valid; a
    // growing vector would break them.
    for (const auto& p : kPassed) {
        if (p.flag)
            cmd.add_flag(p.name, opt.flags[p.name], p.help);
        else
            cmd.add_option(p.name, opt.values[p.name], p.help);
    }
    cmd.add_flag("--slurm", opt.slurm.enabled,
                 "Run the cases as a Slurm job array (sbatch) and gather the summary in a job after it");
    cmd.add_option("--partition", opt.slurm.partition, "Slurm: partition");
    cmd.add_option("--time", opt.slurm.time, "Slurm: time limit of one case (as sbatch --time takes it)");
    cmd.add_option("--mem", opt.slurm.mem, "Slurm: memory of one case (as sbatch --mem takes it, e.g. 4G)");
    cmd.add_option("--cpus-per-task", opt.slurm.cpus_per_task, "Slurm: CPUs of one case")
        ->check(CLI::Range(1, 4096));
    cmd.add_option("--max-parallel", opt.slurm.max_parallel, "Slurm: at most this many cases at once")
        ->check(CLI::Range(1, 1000000));
    cmd.add_flag("--script-only", opt.slurm.script_only, "Slurm: write the job scripts, submit nothing");
    // What workers and Slurm tasks are run with; not for users.
    cmd.add_option("--case-index", opt.case_index)->group("")->check(CLI::NonNegativeNumber);
    // The empty group name keeps an option out of the help while it is still parsed.
    cmd.add_flag("--gather", opt.gather)->group("");
    cmd.add_option("--ran-cases", opt.ran_cases)->group("");
}

void collect_given_options(CLI::App& cmd, BatchOptions& opt)
{
    // Emptied first, so that a second call does not list options twice.
    opt.given.clear();
    for (const auto& p : kPassed) {
        // Asks whether the option was typed, not whether its value differs from a default. Options
        // left out stay out of the command lines, and the single command's own default applies.
        if (cmd.count(p.name) == 0) continue;
        opt.given.emplace_back(p.name, p.flag ? std::string() : opt.values[p.name]);
    }
}

// Works in two passes: the first checks the typed keys, the second walks the output table and
// picks those named. Typed order and duplicates therefore have no effect: "csv, png,csv" gives
// png, then csv.
std::vector<BatchOutput> chosen_outputs(const BatchOptions& opt)
{
    std::vector<std::string> keys;
    std::stringstream list(opt.outputs);
    std::string key;
    while (std::getline(list, key, ',')) {
        // Trims spaces at both ends. For a part of spaces alone the first search finds nothing, so
        // the whole text is erased and the part is skipped below.
        key.erase(0, key.find_first_not_of(' '));
        key.erase(key.find_last_not_of(' ') + 1);
        if (key.empty()) continue;
        const auto& all = batch_outputs();
        if (std::none_of(all.begin(), all.end(), [&](const BatchOutput& o) { return o.key == key; })) {
            std::string known;
            for (const auto& o : all) known += (known.empty() ? "" : ", ") + o.key;
            throw CLI::ValidationError("--outputs", "unknown output '" + key + "'; use " + known);
        }
        keys.push_back(key);
    }
    std::vector<BatchOutput> chosen;
    for (const auto& o : batch_outputs())
        if (std::find(keys.begin(), keys.end(), o.key) != keys.end()) chosen.push_back(o);
    // Reached with an empty list or one of commas and spaces only, since empty parts are skipped
    // without an error.
    if (chosen.empty()) throw CLI::ValidationError("--outputs", "names no output");
    return chosen;
}

std::vector<std::string> single_command(const BatchOptions& opt, const BatchCase& c,
                                        const BatchOutput& output, const std::string& case_dir)
{
    std::vector<std::string> args{output.command};
    args.insert(args.end(), c.files.begin(), c.files.end());
    args.push_back("-o");
    args.push_back(case_dir + "/" + output.file);
    args.insert(args.end(), output.extra.begin(), output.extra.end());
    const unsigned bit = command_bit(output.command);
    for (const auto& p : kPassed) {
        // Comes before the case's overrides, so a case's start or channel is also dropped for a
        // command that does not take it.
        if (!(p.commands & bit)) continue;
        const std::string name = p.name;
        const std::string* value = given_option(opt, name);
        // The case's value replaces the batch's, and is added even when the batch was given none.
        // With --start 10 typed and a case start of 5, the line holds --start 5 once.
        if (name == "--channel" && !c.channel.empty()) value = &c.channel;
        if (name == "--start" && !c.start.empty()) value = &c.start;
        if (!value) continue;
        args.push_back(name);
        if (!p.flag) args.push_back(*value);
    }
    return args;
}

// Holds the batch's values only. A case's own start and channel are not merged in here, because
// one list serves all cases; single_command applies them per case.
std::vector<std::string> forwarded_batch_options(const BatchOptions& opt)
{
    // --outputs is not in the kPassed table, so it is added by hand, and also when it still has
    // its default.
    std::vector<std::string> args{"--outputs", opt.outputs};
    for (const auto& p : kPassed) {
        const std::string* value = given_option(opt, p.name);
        if (!value) continue;
        args.push_back(p.name);
        if (!p.flag) args.push_back(*value);
    }
    if (opt.force) args.push_back("--force");
    return args;
}

// Each end falls back by itself: with only --min-db typed, the top still comes from the request
// built on a default DSADisplay.
std::pair<int, int> batch_db_range(const BatchOptions& opt)
{
    const std::string* lo = given_option(opt, "--min-db");
    const std::string* hi = given_option(opt, "--max-db");
    const DSARequest initial = initial_dsa_request(DSADisplay());
    return {read_truncated_field(kMinDbLabel, lo ? *lo : initial.min_db),
            read_truncated_field(kMaxDbLabel, hi ? *hi : initial.max_db)};
}
