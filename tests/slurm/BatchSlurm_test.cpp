// orvanta-cli batch --slurm on a real one-node Slurm cluster started for the test:
// the same per-case bytes and summary as on local workers, and a resubmission that
// makes only the cases that are not done.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "cli/support/BatchCases.h"
#include "cli/support/RunCli.h"
#include "support/SlurmCluster.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Submits and waits until every job has left the queue (and the summary is there).
CliRun submit_and_wait(const std::vector<std::string>& args, const fs::path& outdir)
{
    std::error_code ec;
    fs::remove(outdir / "summary.csv", ec);
    CliRun run = run_orvanta_cli(args);
    EXPECT_TRUE(SlurmCluster::wait_for_empty_queue(std::chrono::seconds(180)))
        << "the jobs did not end in 3 minutes";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(outdir / "summary.csv") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return run;
}
}  // namespace

TEST(BatchSlurm, AJobArrayMakesTheLocalBytesAndResubmittingMakesOnlyWhatIsNotDone)
{
    SlurmCluster cluster;
    if (!cluster.problem().empty()) GTEST_SKIP() << cluster.problem();
    TempDir dir;
    // Paths that a shell would read otherwise, were they not quoted.
    const fs::path odd = dir / "my \"cases\" $HOME 'x' `true` [1]*";
    BatchCases cases(odd / "in");
    const fs::path local = odd / "local", slurm = odd / "slurm out";

    const CliRun on_workers = run_orvanta_cli(batch_args(cases.manifest, local, {"--jobs", "3", "--quiet"}));
    ASSERT_EQ(on_workers.exit_code, 1) << on_workers.out;

    const CliRun submitted =
        submit_and_wait(batch_args(cases.manifest, slurm, {"--slurm", "--max-parallel", "4"}), slurm);
    ASSERT_EQ(submitted.exit_code, 0) << submitted.out;
    std::smatch ids;
    ASSERT_TRUE(std::regex_search(submitted.out, ids,
                                  std::regex("job array ([0-9]+) and the summary as job ([0-9]+)")))
        << submitted.out;
    EXPECT_NE(submitted.out.find("squeue -j " + ids[1].str() + "," + ids[2].str()), std::string::npos);
    EXPECT_NE(submitted.out.find("sacct -j"), std::string::npos);
    EXPECT_NE(file_bytes(slurm / "slurm" / "cases.sbatch").find("#SBATCH --array=0-5%4\n"),
              std::string::npos);
    for (int task = 0; task < 6; ++task)
        EXPECT_TRUE(fs::exists(slurm / "slurm" / "logs" /
                               ("case-" + ids[1].str() + "_" + std::to_string(task) + ".log")))
            << task;

    ASSERT_TRUE(fs::exists(slurm / "summary.csv"));
    EXPECT_EQ(file_bytes(slurm / "summary.csv"), file_bytes(local / "summary.csv"));
    EXPECT_NE(row_of(summary_lines(slurm), "c3").find(",failed,"), std::string::npos);
    for (const char* name : {"c1", "c2", "c4", "c5", "c6"})
        for (const char* file : {"dsa.png", "dsa.csv", "trends.csv", "dsa_tile.png"}) {
            const fs::path made = slurm / name / file;
            ASSERT_TRUE(fs::exists(made)) << made;
            EXPECT_EQ(file_bytes(made), file_bytes(local / name / file)) << name << "/" << file;
        }
    EXPECT_TRUE(fs::exists(slurm / "contact_sheet.png"));

    // c2 left unfinished, c6's trend table lost: the array holds those two, the rest stays.
    fs::remove(slurm / "c2" / "case.json");
    fs::remove(slurm / "c6" / "trends.csv");
    const std::string c1_record = file_bytes(slurm / "c1" / "dsa.png.json");
    const CliRun again = submit_and_wait(batch_args(cases.manifest, slurm, {"--slurm"}), slurm);
    ASSERT_EQ(again.exit_code, 0) << again.out;
    // c3 failed before, so it is not done either.
    EXPECT_NE(file_bytes(slurm / "slurm" / "cases.sbatch").find("#SBATCH --array=1-2,5\n"), std::string::npos)
        << file_bytes(slurm / "slurm" / "cases.sbatch");
    const auto lines = summary_lines(slurm);
    for (const char* name : {"c2", "c6"})
        EXPECT_NE(row_of(lines, name).find(",done,"), std::string::npos) << name;
    for (const char* name : {"c1", "c4", "c5"})
        EXPECT_NE(row_of(lines, name).find(",skipped,"), std::string::npos) << row_of(lines, name);
    EXPECT_EQ(file_bytes(slurm / "c1" / "dsa.png.json"), c1_record);
    EXPECT_EQ(file_bytes(slurm / "c6" / "trends.csv"), file_bytes(local / "c6" / "trends.csv"));
}
