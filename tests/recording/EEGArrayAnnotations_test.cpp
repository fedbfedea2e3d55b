// The annotations of a case: every file's, on the joined time axis, and what the load
// tells about the files it read leniently.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "recording/support/EDFlibReference.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

// The paths are passed as c, a, b, so the expected order shows that annotations follow the sorted
// files. Each onset gains the length of the files before its own: "second" becomes 0 + 6 and
// "third" 1 + 6 + 4 = 11.
TEST(EEGArrayAnnotations, OnsetsAreShiftedByTheFilesBeforeThem)
{
    TempDir dir;
    // Sorted order a, b, c: 6 s, 4 s, 6 s.
    write_annotated_edf(dir / "c.edf", {32}, 6, {{1.0, 2.0, "third"}}, false, 10);
    write_annotated_edf(dir / "a.edf", {32}, 6, {{0.5, -1, "first"}, {5.75, 0.25, "first late"}});
    // The last argument starts this file 6 s in, where a.edf ends; c.edf likewise starts at 10 s.
    // With clocks that fit the join, no warning is expected.
    write_annotated_edf(dir / "b.edf", {32}, 4, {{0.0, -1, "second"}}, false, 6);
    const EEGArray rec(std::vector<std::string>{(dir / "c.edf").string(), (dir / "a.edf").string(),
                                                (dir / "b.edf").string()});
    ASSERT_EQ(rec.annotations.size(), 4u);
    const struct {
        double onset;
        const char* text;
    } expected[] = {{0.5, "first"}, {5.75, "first late"}, {6.0, "second"}, {11.0, "third"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(rec.annotations[i].onset_s, expected[i].onset) << i;
        EXPECT_EQ(rec.annotations[i].text, expected[i].text) << i;
    }
    // Only onsets are shifted; a duration stays as stored.
    EXPECT_DOUBLE_EQ(*rec.annotations[3].duration_s, 2.0);
    EXPECT_TRUE(rec.load_report.warnings.empty());
}

TEST(EEGArrayAnnotations, LatinOneTextAndDeviationsAreReportedPerFile)
{
    TempDir dir;
    write_annotated_edf(dir / "a.edf", {16}, 3, {{1.0, -1, "Ab"}});
    std::string bytes = read_file(dir / "a.edf");
    // Swaps one byte for one, so no offset moves. 0xE9 alone is not valid UTF-8; in Latin-1 it is
    // U+00E9, which the loader must return as the bytes C3 A9.
    bytes[bytes.find("Ab") + 1] = '\xe9';
    // Signal 1 is the annotation signal, behind the single ordinary one. EDF+ wants its
    // prefiltering field blank, so this text is a deviation that is reported while the file still
    // loads.
    set_signal_field(bytes, 136, 80, 1, "HP:0Hz");
    write_bytes(dir / "a.edf", bytes);
    const EEGArray rec((dir / "a.edf").string());
    ASSERT_EQ(rec.annotations.size(), 1u);
    EXPECT_EQ(rec.annotations[0].text, "A\xc3\xa9");
    const auto& warnings = rec.load_report.warnings;
    ASSERT_EQ(warnings.size(), 2u) << testing::PrintToString(warnings);
    EXPECT_THAT(warnings[0], HasSubstr((dir / "a.edf").string() + ": the prefiltering field"));
    EXPECT_THAT(warnings[1], HasSubstr("1 annotation texts are not UTF-8; they are read as Latin-1"));
}
