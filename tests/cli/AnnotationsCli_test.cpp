// orvanta-cli annotations and the annotations in info, on a real EDF+ file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
std::string quoted(const fs::path& p)
{
    std::string q = "'";
    q += p.string();
    q += '\'';
    return q;
}

std::string run(const std::string& args, int& code)
{
    FILE* pipe = ::popen((testpaths::cli_program().string() + " " + args + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
    const int status = ::pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
}  // namespace

TEST(AnnotationsCli, WritesTheTableAndInfoListsTheFirstFew)
{
    const fs::path file = testpaths::shared_edf_dir() / "eegmmidb_S001R04.edf";
    if (!fs::exists(file)) GTEST_SKIP() << "no shared EDF files";
    TempDir dir;
    int code = -1;
    const std::string out = run("annotations " + quoted(file) + " -o " + quoted(dir / "events.csv"), code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("the prefiltering field of the annotation signal 64 is not blank"), std::string::npos)
        << out;
    const std::string table = read_file(dir / "events.csv");
    EXPECT_EQ(table.rfind("Onset (s),Duration (s),Text\n0.0,4.2,T0\n4.2,4.1,T2\n", 0), 0u) << table;
    size_t lines = 1;
    for (const char c : table) lines += c == '\n';
    EXPECT_EQ(lines, 31u);

    const std::string info = run("info " + quoted(file), code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(info.find("Annotations: 30\n       0.000 s  for 4.200 s  T0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("  ... and 25 more\n"), std::string::npos) << info;

    const std::string refused =
        run("annotations " + quoted(file) + " -o " + quoted(dir / "events.png"), code);
    EXPECT_NE(refused.find("File ending '.png' is not supported for this button. Try '.csv' instead."),
              std::string::npos)
        << refused;
    EXPECT_EQ(code, 1);
}
