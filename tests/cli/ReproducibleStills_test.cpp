// The same command makes the same bytes: SVG and PDF stills (DSA and 3D) from two
// processes, whose Qt hash seeds would otherwise differ, and the PDF's creation date
// from SOURCE_DATE_EPOCH.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "files/ReproducibleDate.h"
#include "support/RunCli.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {
// Checks that stills come out byte for byte the same from separate processes, and that the PDF
// date and its source behave as that needs. The first test runs the program twice per command and
// format and compares the files through bytes_of, which gives an empty string for a file it cannot
// open. The second calls the date functions directly in the test process, without the program.
std::string bytes_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(ReproducibleStills, TwoRunsWriteTheSameSVGAndPDFBytes)
{
    TempDir dir;
    const std::string sample = testpaths::sample_file().string();
    for (const std::string command : {"dsa", "spectrogram"}) {
        for (const std::string ending : {"svg", "pdf"}) {
            std::string first;
            for (int run = 0; run < 2; ++run) {
                // The run number is part of the name, so the second run cannot overwrite the
                // first, and the bytes must not depend on the file name.
                const auto out = dir.path() / (command + std::to_string(run) + "." + ending);
                const CliRun result =
                    run_orvanta_cli({command, sample, "-o", out.string(), "--resolution", "360p"});
                ASSERT_EQ(result.exit_code, 0) << result.out;
                // A plain comparison inside EXPECT_TRUE keeps a failure from printing both files
                // in full.
                if (run == 0)
                    first = bytes_of(out);
                else
                    EXPECT_TRUE(first == bytes_of(out)) << command << " " << ending;
            }
            // Two empty or unreadable files would compare equal, so the size is checked as well.
            EXPECT_GT(first.size(), 1000u);
        }
    }
}

TEST(ReproducibleStills, APDFCarriesTheReproducibleDateInPlace)
{
    std::string pdf = "%PDF-1.4\n1 0 obj\n<<\n/CreationDate (D:20991231235959Z)\n>>\n";
    const std::size_t size = pdf.size();
    ASSERT_TRUE(set_pdf_creation_date(pdf.data(), pdf.size(), 1700000000));  // 2023-11-14 22:13:20 UTC
    // A PDF finds its objects by byte offset, so the date must be replaced without moving what
    // follows.
    EXPECT_EQ(pdf.size(), size);
    EXPECT_NE(pdf.find("/CreationDate (D:20231114221320Z)"), std::string::npos) << pdf;
    std::string none = "%PDF-1.4\n/Producer (Qt)\n";
    // Without a /CreationDate entry there is nothing to replace, and the function reports false.
    EXPECT_FALSE(set_pdf_creation_date(none.data(), none.size(), 0));

    ::setenv("SOURCE_DATE_EPOCH", "86400", 1);
    EXPECT_EQ(reproducible_time(), 86400);
    ::setenv("SOURCE_DATE_EPOCH", "soon", 1);
    // Text that is no number falls back to the built-in date.
    EXPECT_EQ(reproducible_time(), 1797638400);  // 2026-12-19, the release date
    ::unsetenv("SOURCE_DATE_EPOCH");
}
