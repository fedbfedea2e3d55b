// orvanta-cli annotations and the annotations in info, on a real EDF+ file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/support/RunCli.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

// The recording is a shared file that a machine may lack, so its absence skips the test instead of
// failing it. The refused run at the end reads the same good input, which leaves the output's
// ending as the cause of its exit code 1.
TEST(AnnotationsCli, WritesTheTableAndInfoListsTheFirstFew)
{
    const fs::path file = testpaths::shared_edf_dir() / "eegmmidb_S001R04.edf";
    if (!fs::exists(file)) GTEST_SKIP() << "no shared EDF files";
    TempDir dir;
    const CliRun out = run_orvanta_cli({"annotations", file.string(), "-o", (dir / "events.csv").string()});
    EXPECT_EQ(out.exit_code, 0) << out.out;
    EXPECT_NE(out.out.find("the prefiltering field of the annotation signal 64 is not blank"),
              std::string::npos)
        << out.out;
    // rfind with position 0 can match only at the very start, so a result of 0 means the table
    // begins with exactly this text. The second onset, 4.2 s after 16:15:00, gives 16:15:04.200.
    const std::string table = read_file(dir / "events.csv");
    // The header's start (12.08.09 16.15.00) gives every row its date-time at the end.
    EXPECT_EQ(
        table.rfind("Onset (s),Duration (s),Text,Date-Time (ISO 8601)\n0.0,4.2,T0,2009-08-12T16:15:00.000\n"
                    "4.2,4.1,T2,2009-08-12T16:15:04.200\n",
                    0),
        0u)
        << table;
    // The count starts at one for a last line without a newline. A header and 30 rows joined by 30
    // newlines give 31; a newline after the last row would give 32.
    size_t lines = 1;
    for (const char c : table) lines += c == '\n';
    EXPECT_EQ(lines, 31u);

    const CliRun info = run_orvanta_cli({"info", file.string()});
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_NE(info.out.find("Annotations: 30\n       0.000 s  for 4.200 s  T0\n"), std::string::npos)
        << info.out;
    // Of the 30 annotations, 5 are listed and 25 are summed up here.
    EXPECT_NE(info.out.find("  ... and 25 more\n"), std::string::npos) << info.out;

    const CliRun refused =
        run_orvanta_cli({"annotations", file.string(), "-o", (dir / "events.png").string()});
    EXPECT_NE(refused.out.find("File ending '.png' is not supported for this button. Try '.csv' instead."),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.exit_code, 1);
}
