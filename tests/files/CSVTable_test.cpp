/*
 * Compares the DSA and time tables byte for byte, then tests write_csv_file on real folders. The
 * table functions return strings, so formatting is checked apart from writing. A failed write must
 * leave an earlier file whole and add nothing to the folder.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/CSVTable.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
void put_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

size_t entries_in(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Values run row by row: in a 3 x 2 matrix, values[2] and values[3] form the second row.
DSAMatrix matrix_of(int rows, int cols, std::vector<double> values)
{
    DSAMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.values = std::move(values);
    return m;
}
}  // namespace

TEST(CSVTable, DSAWorkedExampleByteForByte)
{
    // T_fast 2.5, T_slow 5 (two columns), three rows labelled 0.8, 0.4, 0.0 Hz.
    const DSAMatrix m = matrix_of(3, 2, {-12.5, -3, 0.1, -2000, 7.25, -40});
    const std::vector<double> labels = {0.8, 0.4, 0.0};
    // Column j is headed j * 2.5 / 60 minutes, so column 1 reads 0.041666666666666664. Rows keep
    // the order of the labels given, here from the highest frequency down.
    EXPECT_EQ(dsa_csv_text(m, labels, 2.5), "Frequency (Hz) \\ Time (min),0.0,0.041666666666666664\n"
                                            "0.8,-12.5,-3.0\n"
                                            "0.4,0.1,-2000.0\n"
                                            "0.0,7.25,-40.0");
}

TEST(CSVTable, DSAHeaderFormsTheProductBeforeDividing)
{
    // 2.5 * 7 / 60 and 2.5 * (7 / 60) differ in the last bit; the header uses the first.
    const DSAMatrix m = matrix_of(1, 8, std::vector<double>(8, 0.0));
    const std::string text = dsa_csv_text(m, std::vector<double>{0.0}, 2.5);
    const std::string header = text.substr(0, text.find('\n'));
    EXPECT_EQ(header, "Frequency (Hz) \\ Time (min),0.0,0.041666666666666664,0.08333333333333333,0.125,"
                      "0.16666666666666666,0.20833333333333334,0.25,0.2916666666666667");
}

TEST(CSVTable, DSARefusesLabelsThatDoNotMatchTheRows)
{
    const DSAMatrix m = matrix_of(2, 1, {1, 2});
    // Two rows but one label: the call must throw rather than write a row without its frequency.
    EXPECT_THROW(dsa_csv_text(m, std::vector<double>{0.4}, 2.5), std::invalid_argument);
}

TEST(CSVTable, TimeTableLabelsEachSampleWithItsTime)
{
    const std::vector<double> mV = {0.001, -0.0405, 0.0, 2.5e-8};
    // The first sample has index 512, so at 256 Hz the times start at 512 / 256 = 2.0 s and step
    // by 0.00390625 s. Amplitudes go from mV to uV, so -0.0405 becomes -40.5.
    EXPECT_EQ(time_csv_text(mV, 512, 256.0),
              "Time (s), Amplitude (uV)\n"
              "2.0,1.0\n"
              "2.00390625,-40.5\n"
              "2.0078125,0.0\n"
              "2.01171875,2.4999999999999998e-05");  // the product, as doubles form it
    EXPECT_EQ(time_csv_text({}, 0, 256.0), "Time (s), Amplitude (uV)");
}

TEST(CSVTable, WriteReplacesAnExistingFileAndLeavesNoTemporary)
{
    TempDir dir;
    const fs::path target = dir / "table.csv";
    // The earlier text is the longer one, so overwriting it in place without truncation would
    // leave its tail behind.
    put_file(target, "old content that is longer than the new one");
    write_csv_file(target, "a,b\n1,2");
    EXPECT_EQ(read_file(target), "a,b\n1,2");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(CSVTable, WriteIntoAMissingFolderThrowsAndCreatesNothing)
{
    TempDir dir;
    const fs::path target = dir / "no" / "such" / "table.csv";
    try {
        write_csv_file(target, "a,b");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    // Not even the first missing folder, "no", may be created.
    EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(CSVTable, WriteFailingPartWayKeepsTheEarlierFile)
{
    // A file size limit makes the write fail after the first bytes, as a full disk does.
    TempDir dir;
    const fs::path target = dir / "table.csv";
    put_file(target, "earlier table");

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // EFBIG, which the writer can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops. The hard limit stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a flag and checked once the limit and the signal handler are back as
    // they were.
    bool threw = false;
    try {
        write_csv_file(target, std::string(1 << 20, 'x'));
    } catch (const std::runtime_error&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(read_file(target), "earlier table");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}
