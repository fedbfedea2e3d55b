// orvanta-cli batch: the single commands over every case of a manifest, on this
// machine's cores or as a Slurm job array.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BatchCase.h"
#include "BatchLocal.h"
#include "BatchManifest.h"
#include "BatchOptions.h"
#include "BatchSlurm.h"
#include "BatchSummary.h"
#include "CliCommands.h"
#include "CommandRunner.h"

namespace fs = std::filesystem;

namespace {
// Why the single command line would be refused as bad usage, or empty: parsed by the
// commands themselves, so that the batch refuses exactly what they refuse.
std::string usage_problem(const std::vector<std::string>& arguments)
{
    // The parse only tests the words: whatever it leaves in `unused` is dropped with the probe, so
    // no output is made here.
    CLI::App probe;
    CommandLine unused;
    add_dsa_command(probe, unused);
    add_csv_command(probe, unused);
    add_spectrogram_command(probe, unused);
    add_trends_command(probe, unused);
    try {
        // CLI11 takes a vector of arguments last one first and consumes it from the back, so the
        // line is turned round before it is parsed.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        probe.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return {};
}

// Runs in three steps: read the manifest, test the command lines, then hand over to one way of
// working. Exit code 2 from this function means that it stopped before any case was started.
int run_batch(BatchOptions opt)
{
    // The folder goes into the workers' command lines and in front of "/CASE", so it is made
    // absolute and left without a final slash: "/data/x/../out/" becomes "/data/out/" and then
    // "/data/out". The root "/" alone keeps its slash.
    opt.outdir = fs::absolute(opt.outdir).lexically_normal().string();
    while (opt.outdir.size() > 1 && opt.outdir.back() == '/') opt.outdir.pop_back();
    BatchManifest manifest;
    try {
        manifest = read_manifest(opt.manifest, opt.outdir);
    } catch (const ManifestError& e) {
        std::cerr << "Error: the manifest " << opt.manifest << " has bad rows; nothing was run:\n";
        for (const auto& problem : e.problems()) std::cerr << "  " << problem << "\n";
        std::cerr << std::flush;
        return 2;
    }
    const auto outputs = chosen_outputs(opt);
    // Cases differ in their command lines only by their files, start and channel: one case of
    // each start and channel is checked (a worker checks its own, the gather none).
    std::set<std::string> problems;
    // The pairs are compared as text, after the manifest has put channels into one spelling. With
    // 300 cases that all leave start and channel empty, the first case is tested for each output
    // and the other 299 are passed over.
    std::set<std::pair<std::string, std::string>> checked;
    for (size_t i = 0; i < manifest.cases.size() && !opt.gather; ++i) {
        const BatchCase& c = manifest.cases[i];
        // An index past the end matches no case here, so nothing is tested and the range check
        // further down reports it.
        if (opt.case_index >= 0 && static_cast<size_t>(opt.case_index) != i) continue;
        if (!checked.insert({c.start, c.channel}).second) continue;
        for (const auto& o : outputs) {
            const std::string problem = usage_problem(single_command(opt, c, o, opt.outdir + "/" + c.name));
            if (!problem.empty()) problems.insert(problem);
        }
    }
    // The set holds each message once, so an option that several outputs refuse in the same words
    // is told a single time.
    if (!problems.empty()) {
        for (const auto& problem : problems) std::cerr << "Error: " << problem << "\n";
        std::cerr << "Nothing was run." << std::endl;
        return 2;
    }

    // This comes before the gather, Slurm and local branches, so a process given a case index
    // makes that one case and never starts workers of its own. A negative index means that no
    // single case was asked for.
    if (opt.case_index >= 0) {
        // The highest index in the message cannot wrap round: read_manifest throws when there are
        // no cases, so the size is at least 1 here.
        if (static_cast<size_t>(opt.case_index) >= manifest.cases.size()) {
            std::cerr << "Error: --case-index " << opt.case_index << ": the manifest has "
                      << manifest.cases.size() << " cases (0 to " << manifest.cases.size() - 1 << ")"
                      << std::endl;
            return 2;
        }
        const BatchCase& c = manifest.cases[static_cast<size_t>(opt.case_index)];
        // Local workers are started with --force and skip this test, because the coordinator has
        // made it already.
        if (!opt.force && case_is_done(opt, c, outputs)) {
            std::cout << c.name << ": done already, nothing to do" << std::endl;
            return 0;
        }
        return run_batch_case(opt, c, outputs);
    }
    if (opt.gather) return gather_batch(opt, manifest, index_list(opt.ran_cases));
    if (opt.slurm.enabled) return run_slurm_batch(opt, manifest, outputs);
    return run_local_batch(opt, manifest, outputs);
}
}  // namespace

void add_batch_command(CLI::App& app, CommandLine& line)
{
    // The parser writes into these options after this function has returned, so they are shared:
    // the callback and the stored run step each hold a copy of the pointer and keep them alive.
    auto opt = std::make_shared<BatchOptions>();
    auto* cmd = app.add_subcommand(
        "batch", "Make the same outputs for every case of a manifest, with one set of options and one colour "
                 "scale: on this machine's cores, or as a Slurm job array (--slurm); resumable");
    add_batch_options(*cmd, *opt);
    cmd->footer(
        "Manifest: a CSV table with a header and one case per row,\n"
        "  case,files,start,channel\n"
        "  p001,p001/*.edf,,\n"
        "  p002,p002/part1.edf;p002/part2.edf,45,R1\n"
        "(files: paths or globs separated by \";\", relative to the manifest's folder; start and channel\n"
        "optional), or a folder whose sub-folders are the cases (every .edf and .bdf file in each).\n\n"
        "OUTDIR/CASE/ gets the outputs, each with its parameter record (OUTPUT.json), and case.json;\n"
        "OUTDIR/summary.csv one row per case; OUTDIR/contact_sheet.png and .pdf every case's DSA.\n"
        "A case already done with the same inputs and options is skipped (--force redoes it).\n"
        "Exit status: 0 every case done or skipped, 1 a case failed, 2 bad usage.\n\n"
        "Examples:\n"
        "  orvanta-cli batch cases.csv -o out --outputs png,csv,trends --jobs 8\n"
        "  orvanta-cli batch archive/ -o out --min-db -30 --max-db 10\n"
        "  orvanta-cli batch cases.csv -o out --slurm --partition short --time 0:30:00 --mem 4G "
        "--max-parallel 50");
    // CLI11 calls this while it parses, so a ValidationError thrown here ends as a usage error
    // like any other. The batch itself is only stored in `line.run` for later; `line` is held by
    // reference and must outlive the parse.
    cmd->callback([cmd, &line, opt] {
        collect_given_options(*cmd, *opt);
        chosen_outputs(*opt);
        if (opt->slurm.enabled) {
            const std::string problem = slurm_options_problem(*opt);
            if (!problem.empty()) throw CLI::ValidationError(problem);
        }
        line.run = [opt] { return run_batch(*opt); };
    });
}
