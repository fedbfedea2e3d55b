/*
 * Runs a batch as Slurm jobs: finds the cases still to be made, writes the job scripts, and
 * submits them unless only the scripts are wanted. The array tasks and the gather job run this
 * same program on the same manifest and output folder. A task knows its case only by the index in
 * `manifest.cases`, so the manifest must still give the same cases in the same order when the jobs
 * run. slurm_options_problem has to be asked first, because run_slurm_batch writes partition, time
 * and memory into the directives as typed.
 */
#include "BatchSlurm.h"

#include <filesystem>
#include <iostream>
#include <regex>
#include <set>

#include "BatchCase.h"
#include "BatchSummary.h"
#include "ChildProcess.h"
#include "ShellQuote.h"
#include "files/CSVTable.h"

namespace fs = std::filesystem;

namespace {
// The start of the command line that both job scripts share. The Slurm options are not among the
// forwarded ones, so a task makes its case and does not submit the batch again.
std::vector<std::string> batch_words(const BatchOptions& opt, const BatchManifest& manifest)
{
    std::vector<std::string> words{own_executable(), "batch", manifest.path.string(), "-o", opt.outdir};
    const auto passed = forwarded_batch_options(opt);
    words.insert(words.end(), passed.begin(), passed.end());
    return words;
}

// Only what both jobs share. Time, memory and CPUs are added for the case array alone, and the
// gather job runs with the cluster's defaults. sbatch stops reading directives at the first
// command, so this text must stand before the exec line.
std::string directives(const BatchOptions& opt, const std::string& job_name)
{
    std::string text = "#SBATCH --job-name=" + job_name + "\n";
    if (!opt.slurm.partition.empty()) text += "#SBATCH --partition=" + opt.slurm.partition + "\n";
    return text;
}

// With --parsable, sbatch prints the job number, followed by ";" and the cluster's name where
// there is one: "1234;main" gives "1234". Anything that is not all digits gives an empty string,
// which callers treat as a refusal.
std::string job_id(const std::string& parsable)
{
    std::string id = parsable.substr(0, parsable.find_first_of(";\n"));
    return std::regex_match(id, std::regex("[0-9]+")) ? id : std::string();
}

void write_script(const fs::path& path, const std::string& text)
{
    write_csv_file(path, text);
    // Adds the execute bits and leaves the file's other permissions as they are.
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}
}  // namespace

// An empty option is skipped, since it writes no directive. regex_match must fit the whole text,
// so a space or a line break anywhere in a value is refused. The first problem found is the one
// returned.
std::string slurm_options_problem(const BatchOptions& opt)
{
    const auto& s = opt.slurm;
    if (!s.partition.empty() && !std::regex_match(s.partition, std::regex("[A-Za-z0-9_.,-]+")))
        return "--partition: a partition name (letters, digits, _ . , -), got \"" + s.partition + "\"";
    // A number and up to three more, each after "-" or ":". "90" and "1-12:30:00" pass, "2h" does
    // not.
    if (!s.time.empty() && !std::regex_match(s.time, std::regex("[0-9]+([-:][0-9]+){0,3}")))
        return "--time: a time as sbatch takes it (MIN, H:M:S, D-H:M...), got \"" + s.time + "\"";
    // One unit letter at most: "4G" passes, "4GB" and "1.5G" do not.
    if (!s.mem.empty() && !std::regex_match(s.mem, std::regex("[0-9]+[KMGTkmgt]?")))
        return "--mem: a size as sbatch takes it (4096, 4G...), got \"" + s.mem + "\"";
    // sbatch reads "%" and "\" in its log names as patterns.
    if (opt.outdir.find_first_of("%\\") != std::string::npos)
        return "-o: with --slurm the output folder's path cannot hold '%' or '\\', which Slurm reads in log "
               "file names as patterns";
    return {};
}

int run_slurm_batch(const BatchOptions& opt, const BatchManifest& manifest,
                    const std::vector<BatchOutput>& outputs)
{
    // A set, so the indices are sorted and unique, as index_list_text needs to find runs.
    std::set<int> todo;
    for (size_t i = 0; i < manifest.cases.size(); ++i)
        if (opt.force || !case_is_done(opt, manifest.cases[i], outputs)) todo.insert(static_cast<int>(i));
    // A job array needs at least one index, so the summary is gathered here and now. The empty set
    // says that this run made no case, so the finished ones count as skipped.
    if (todo.empty()) {
        std::cout << "Every case is done already; nothing to submit." << std::endl;
        return gather_batch(opt, manifest, {});
    }

    const fs::path dir = fs::path(opt.outdir) / "slurm";
    const fs::path logs = dir / "logs";
    // Slurm does not create the folder of a log file, so it has to exist before the jobs start.
    fs::create_directories(logs);
    const std::string list = index_list_text(todo);
    const fs::path cases_script = dir / "cases.sbatch", gather_script = dir / "gather.sbatch";

    std::string cases = "#!/bin/sh\n# One task per case of an orvanta-cli batch, written by orvanta-cli.\n" +
                        directives(opt, "orvanta-cases");
    // For cases 0, 1, 2 and 5 with --max-parallel 4 the line ends in --array=0-2,5%4.
    cases += "#SBATCH --array=" + list +
             (opt.slurm.max_parallel > 0 ? "%" + std::to_string(opt.slurm.max_parallel) : "") + "\n";
    if (!opt.slurm.time.empty()) cases += "#SBATCH --time=" + opt.slurm.time + "\n";
    if (!opt.slurm.mem.empty()) cases += "#SBATCH --mem=" + opt.slurm.mem + "\n";
    if (opt.slurm.cpus_per_task > 0)
        cases += "#SBATCH --cpus-per-task=" + std::to_string(opt.slurm.cpus_per_task) + "\n";
    // The task index is added outside shell_command, because the shell has to expand the variable
    // when the task runs. exec replaces the shell with the program, whose exit code then becomes
    // the task's.
    cases += "exec " + shell_command(batch_words(opt, manifest)) + " --case-index \"$SLURM_ARRAY_TASK_ID\"\n";
    write_script(cases_script, cases);

    auto gather_words = batch_words(opt, manifest);
    for (const char* word : {"--gather", "--ran-cases"}) gather_words.push_back(word);
    // The same list as the array's, so the gather job can tell the cases made now from those done
    // earlier.
    gather_words.push_back(list);
    const std::string gather =
        "#!/bin/sh\n# The summary and contact sheet of an orvanta-cli batch, from what its case tasks left;\n"
        "# submitted with --dependency=afterany on the case array. Written by orvanta-cli.\n" +
        directives(opt, "orvanta-gather") + "exec " + shell_command(gather_words) + "\n";
    write_script(gather_script, gather);

    // sbatch fills in %A with the array's job number, %a with the task index and, for the gather
    // log below, %j with the job number.
    const std::vector<std::string> cases_submit{
        "sbatch", "--parsable", "--output=" + (logs / "case-%A_%a.log").string(), cases_script.string()};
    // Left without the dependency and the script name, since the array's number is not known yet.
    // submit.sh adds both from its shell variable, the direct submission further down from
    // array_id.
    std::vector<std::string> gather_submit{"sbatch", "--parsable",
                                           "--output=" + (logs / "gather-%j.log").string()};
    const fs::path submit_script = dir / "submit.sh";
    // `set -e` ends the script when the first sbatch fails, so no gather job is submitted without
    // its array. `${cases%%;*}` cuts off a cluster name, as job_id does.
    write_script(
        submit_script,
        "#!/bin/sh\n# Submits the batch's case array, then its gather job after it. Written by orvanta-cli.\n"
        "set -e\ncases=$(" +
            shell_command(cases_submit) + ")\ncases=${cases%%;*}\ngather=$(" + shell_command(gather_submit) +
            " --dependency=afterany:\"$cases\" " + shell_quoted(gather_script.string()) +
            ")\necho \"Submitted the cases as job array $cases and the summary as job ${gather%%;*}.\"\n");

    std::cout << "Wrote " << cases_script.string() << " (" << todo.size() << " of " << manifest.cases.size()
              << " cases) and " << gather_script.string() << std::endl;
    // Returns before sbatch is looked for, so the scripts can be written on a machine without
    // Slurm.
    if (opt.slurm.script_only) {
        std::cout << "Submit them with: sh " << shell_quoted(submit_script.string()) << std::endl;
        return 0;
    }
    if (find_on_path("sbatch").empty()) {
        std::cerr
            << "Error: --slurm submits with Slurm's sbatch, which is not on the executable search path "
               "(PATH). Run it on a machine of the cluster, or write the scripts alone with --script-only."
            << std::endl;
        return 1;
    }
    const ProgramResult array = run_program(cases_submit);
    const std::string array_id = job_id(array.out);
    // An exit code of 0 is not enough: without a number there is nothing for the gather job to
    // depend on.
    if (array.exit_code != 0 || array_id.empty()) {
        std::cerr << "Error: sbatch refused the case array: " << array.err << array.out << std::endl;
        return 1;
    }
    // afterany also lets the gather job start when tasks have failed, so that the summary can list
    // them. The option must come before the script, as sbatch hands words after the script's name
    // to the script.
    gather_submit.push_back("--dependency=afterany:" + array_id);
    gather_submit.push_back(gather_script.string());
    const ProgramResult gather_job = run_program(gather_submit);
    const std::string gather_id = job_id(gather_job.out);
    // The array is already submitted and is not cancelled here, which is why the message names its
    // number.
    if (gather_job.exit_code != 0 || gather_id.empty()) {
        std::cerr << "Error: sbatch refused the gather job (the case array " << array_id
                  << " is submitted): " << gather_job.err << gather_job.out << std::endl;
        return 1;
    }
    std::cout << "Submitted the cases as job array " << array_id << " and the summary as job " << gather_id
              << ", which starts when every case task has ended.\n"
              << "Follow them with: squeue -j " << array_id << "," << gather_id << "\n"
              << "Afterwards: sacct -j " << array_id << "," << gather_id
              << " (where the cluster keeps accounting); logs in " << logs.string() << "/\n"
              << "The summary will be " << (fs::path(opt.outdir) / "summary.csv").string() << std::endl;
    return 0;
}
