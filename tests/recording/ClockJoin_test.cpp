// The files of a case on one clock: joined end to end with a warning when their start
// times disagree, or placed at their start times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/ClockText.h"
#include "recording/EEGArray.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {
// Two channels at 64 and 32 Hz, the file's samples all `value` uV.
std::string write_part(const TempDir& dir, const char* name, int seconds, int start_s, double value)
{
    // One record per second of signal, so `seconds` is also the length of the part: 10 records
    // give 640 samples of L1 and 320 of L2.
    EDFFileSpec fixture_file;
    fixture_file.records = seconds;
    fixture_file.start_s = start_s;
    fixture_file.channels = {{"L1", 64, constant_signal(value)}, {"L2", 32, constant_signal(value)}};
    write_edf(dir / name, fixture_file);
    return (dir / name).string();
}

// Keeps the order of the lines and drops those without `part`, so a test can compare the whole
// result and still ignore unrelated warnings. An exact match then also proves that no second such
// warning was given.
std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return out;
}
}  // namespace

TEST(ClockJoin, AGapBetweenFilesIsWarnedEndToEndAndFilledByTheClock)
{
    TempDir dir;
    // a: 00:00:00 for 10 s; b: 00:00:15 for 10 s, 5 s after a ends.
    const std::string a = write_part(dir, "a.edf", 10, 0, 100), b = write_part(dir, "b.edf", 10, 15, 200);
    // The later file is listed first on purpose: the expectations below hold only if the loader
    // orders the files by start time.
    const std::vector<std::string> files{b, a};

    const EEGArray joined(files);
    EXPECT_EQ(joined.totalNumSamples, 20 * 64) << "end to end stays the default";
    EXPECT_TRUE(joined.gap_spans.empty());
    // End to end, b's first sample lands at 10 s although its header says 15 s, hence "5 s early".
    EXPECT_EQ(
        matching(joined.load_report.warnings, "starts at"),
        std::vector<std::string>{b + " starts at 2026-01-01 00:00:15, 5 s after " + a +
                                 " ends, by the start times in their headers: joined end to end, everything "
                                 "from it on is drawn 5 s early (join by clock to place each file at its "
                                 "start time)."});
    // The clock of the recording is that of a, the earliest file, not of the first one listed.
    ASSERT_TRUE(joined.start_clock.has_value());
    EXPECT_EQ(clock_text(*joined.start_clock), "2026-01-01 00:00:00");

    const EEGArray placed(files, FileJoin::clock);
    // 10 s of a, 5 s of gap and 10 s of b make 25 s, or 1600 samples at channel 0's 64 Hz.
    EXPECT_EQ(placed.totalNumSamples, 25 * 64);
    EXPECT_EQ(placed.held_channel(1).size(), 25u * 32u) << "every channel at its own rate";
    ASSERT_EQ(placed.gap_spans.size(), 1u);
    // Spans are counted in samples of channel 0, so the gap runs from sample 640 for 320 samples,
    // whatever the rates of the other channels.
    EXPECT_EQ(placed.gap_spans[0].start_sample, 10 * 64);
    EXPECT_EQ(placed.gap_spans[0].length_samples, 5 * 64);
    // Checks both edges of the gap at each channel's own rate. At 32 Hz, a ends at sample 319,
    // zeros fill 320 to 479 and b begins at 480. Held values are in mV, so 100 uV reads as 0.1;
    // the tolerance allows for the integer steps in which EDF stores samples.
    for (const auto& [channel, rate] : {std::pair{0, 64}, std::pair{1, 32}}) {
        const auto& c = placed.held_channel(static_cast<size_t>(channel));
        EXPECT_NEAR(c[10 * rate - 1], 0.1, 1e-3) << channel;
        EXPECT_TRUE(std::all_of(c.begin() + 10 * rate, c.begin() + 15 * rate, [](double v) {
            return v == 0;
        })) << channel;
        EXPECT_NEAR(c[15 * rate], 0.2, 1e-3) << channel;
    }
    EXPECT_EQ(matching(placed.load_report.warnings, "starts at"),
              std::vector<std::string>{b + " starts at 2026-01-01 00:00:15, 5 s after " + a +
                                       " ends; placed by the clock, each channel holds zeros in the gap."});
}

TEST(ClockJoin, AnOverlapIsWarnedEndToEndAndRefusedByTheClock)
{
    TempDir dir;
    // b starts at 00:00:06, 4 s before a ends; c follows a's end by the clock exactly.
    const std::string a = write_part(dir, "a.edf", 10, 0, 100), b = write_part(dir, "b.edf", 10, 6, 200);
    const EEGArray joined(std::vector<std::string>{a, b});
    EXPECT_EQ(joined.totalNumSamples, 20 * 64);
    // Here b is drawn from 10 s on while its header says 6 s, so the shift is 4 s the other way.
    EXPECT_THAT(
        matching(joined.load_report.warnings, "starts at"),
        testing::ElementsAre(HasSubstr("4 s before " + a +
                                       " ends, by the start times in their headers: "
                                       "the two overlap, and joined end to end everything from it on is "
                                       "drawn 4 s late.")));

    const std::string c = write_part(dir, "c.edf", 5, 10, 300);
    const EEGArray placed(std::vector<std::string>{a, b, c}, FileJoin::clock);
    ASSERT_EQ(placed.load_report.refused.size(), 1u);
    EXPECT_EQ(placed.load_report.refused[0].path, b);
    EXPECT_EQ(placed.load_report.refused[0].reason,
              "it starts at 2026-01-01 00:00:06, 4 s before " + a +
                  " ends: the two files overlap, so it cannot be placed by the clock");
    // The refused b does not count as c's predecessor: c, starting at 10 s, is measured against
    // the end of a, which leaves 10 + 5 = 15 s without a gap.
    EXPECT_EQ(placed.load_report.read, (std::vector<std::string>{a, c}));
    EXPECT_EQ(placed.totalNumSamples, 15 * 64);
    EXPECT_TRUE(placed.gap_spans.empty());
    EXPECT_TRUE(matching(placed.load_report.warnings, "starts at").empty()) << "c follows a back to back";

    // Without a valid start time a file cannot be placed.
    std::string bytes = read_file(c);
    // Bytes 176 to 183 of an EDF header hold the start time as hh.mm.ss, and there is no hour 25.
    set_header_field(bytes, 176, 8, "25.00.00");
    write_bytes(dir / "d.edf", bytes);
    const EEGArray undated(std::vector<std::string>{a, (dir / "d.edf").string()}, FileJoin::clock);
    ASSERT_EQ(undated.load_report.refused.size(), 1u);
    EXPECT_THAT(undated.load_report.refused[0].reason, HasSubstr("cannot be placed by the clock"));
}

// Gaps inside a file and between files all land in gap_spans, on the joined axis.
TEST(ClockJoin, GapSpansCollectEveryZeroFilledStretch)
{
    TempDir dir;
    const std::string a = write_part(dir, "a.edf", 4, 0, 100);
    // b: EDF+C at 00:00:06 whose records 0, 1, 3 leave a 1 s gap after its second.
    write_part(dir, "b_full.edf", 4, 6, 200);
    const std::string full = read_file(dir / "b_full.edf");
    // The header has 256 bytes for the file and 256 for each of three signals: the two channels
    // and the annotation signal EDFlib adds. What remains divides evenly into the four records.
    const size_t header = 256 * 4, record = (full.size() - header) / 4;
    // Leaves out the third record. The last one is copied with its annotation signal, so it still
    // carries its original onset of 3 s, and that reveals the gap.
    std::string b = full.substr(0, header + 2 * record) + full.substr(header + 3 * record, record);
    // The record count at byte 236 has to agree with the three records left in the file.
    set_header_field(b, 236, 8, "3");
    write_bytes(dir / "b.edf", b);
    const EEGArray placed(std::vector<std::string>{a, (dir / "b.edf").string()}, FileJoin::clock);
    ASSERT_TRUE(placed.load_report.refused.empty());
    ASSERT_EQ(placed.gap_spans.size(), 2u);
    // Between the files: a ends at 4 s and b starts at 6 s.
    EXPECT_EQ(placed.gap_spans[0].start_sample, 4 * 64);
    EXPECT_EQ(placed.gap_spans[0].length_samples, 2 * 64);
    // Inside b: its first two records cover 6 to 8 s, so the missing one is the second from 8 to 9
    // s on the joined axis, not 2 to 3 s as within b itself.
    EXPECT_EQ(placed.gap_spans[1].start_sample, 8 * 64);
    EXPECT_EQ(placed.gap_spans[1].length_samples, 64);
    // The last record fills 9 to 10 s, so both gaps count towards the total length.
    EXPECT_EQ(placed.totalNumSamples, 10 * 64);
}
