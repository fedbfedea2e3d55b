// A load that keeps no samples reads the same recording as one that keeps them all,
// but for the samples themselves: lengths, rates, labels, gaps, clock, annotations and
// every line of the report, on real files, damaged ones and joins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "recording/support/EDFlibReference.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

struct Loads {
    std::string refused_with;  // what the whole load threw, empty when it built
    EEGArray recording;
    LoadReport report;
};

Loads load(const std::vector<std::string>& files, FileJoin join, SampleScope scope)
{
    Loads out;
    try {
        out.recording = EEGArray(files, out.report, join, scope);
    } catch (const std::runtime_error& e) {
        out.refused_with = e.what();
    }
    return out;
}

void expect_same_but_samples(const std::vector<std::string>& files, FileJoin join, const std::string& name)
{
    const Loads all = load(files, join, SampleScope::every_channel);
    const Loads none = load(files, join, SampleScope::none);
    EXPECT_EQ(none.refused_with, all.refused_with) << name;
    EXPECT_EQ(none.report.read, all.report.read) << name;
    ASSERT_EQ(none.report.refused.size(), all.report.refused.size()) << name;
    for (size_t i = 0; i < all.report.refused.size(); ++i)
        EXPECT_EQ(none.report.refused[i].reason, all.report.refused[i].reason) << name << " " << i;
    EXPECT_EQ(none.report.warnings, all.report.warnings) << name;

    const EEGArray& a = all.recording;
    const EEGArray& n = none.recording;
    EXPECT_TRUE(n.data.empty()) << name;
    ASSERT_EQ(a.channel_lengths.size(), a.data.size()) << name;
    for (size_t k = 0; k < a.data.size(); ++k)
        EXPECT_EQ(a.channel_lengths[k], static_cast<int64_t>(a.data[k].size())) << name << " channel " << k;
    EXPECT_EQ(n.channel_lengths, a.channel_lengths) << name;
    EXPECT_EQ(n.channel_count(), a.data.size()) << name;
    EXPECT_EQ(n.totalNumSamples, a.totalNumSamples) << name;
    EXPECT_EQ(n.sampleRate, a.sampleRate) << name;
    EXPECT_EQ(n.channel_labels, a.channel_labels) << name;
    EXPECT_EQ(n.channel_rates_hz, a.channel_rates_hz) << name;
    EXPECT_EQ(n.start_clock, a.start_clock) << name;
    ASSERT_EQ(n.gap_spans.size(), a.gap_spans.size()) << name;
    for (size_t i = 0; i < a.gap_spans.size(); ++i) {
        EXPECT_EQ(n.gap_spans[i].start_sample, a.gap_spans[i].start_sample) << name;
        EXPECT_EQ(n.gap_spans[i].length_samples, a.gap_spans[i].length_samples) << name;
    }
    ASSERT_EQ(n.annotations.size(), a.annotations.size()) << name;
    for (size_t i = 0; i < a.annotations.size(); ++i) {
        EXPECT_EQ(n.annotations[i].onset_s, a.annotations[i].onset_s) << name << " " << i;
        EXPECT_EQ(n.annotations[i].duration_s, a.annotations[i].duration_s) << name << " " << i;
        EXPECT_EQ(n.annotations[i].text, a.annotations[i].text) << name << " " << i;
    }
    if (a.channel_count() > 0) EXPECT_EQ(n.get_end_frame_number(640), a.get_end_frame_number(640)) << name;
}

}  // namespace

TEST(SampleScope, WithoutSamplesTheSharedFilesReadAsWithThem)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "eeglab_test.edf")) GTEST_SKIP() << "no shared EDF files";
    std::vector<std::string> every;
    for (const auto& entry : fs::directory_iterator(shared)) {
        if (entry.path().extension() != ".edf") continue;
        every.push_back(entry.path().string());
        expect_same_but_samples({entry.path().string()}, FileJoin::end_to_end, entry.path().filename());
    }
    expect_same_but_samples(every, FileJoin::end_to_end, "all shared files");
    expect_same_but_samples(every, FileJoin::clock, "all shared files by the clock");
}

TEST(SampleScope, WithoutSamplesTheSampleRecordingReadsAsWithIt)
{
    const fs::path sample = testpaths::sample_dir();
    expect_same_but_samples({testpaths::sample_file().string()}, FileJoin::end_to_end, "sample");
    const std::vector<std::string> split = {(sample / "split/orvanta_sample_part1.edf").string(),
                                            (sample / "split/orvanta_sample_part2.edf").string()};
    expect_same_but_samples(split, FileJoin::end_to_end, "split");
    expect_same_but_samples(split, FileJoin::clock, "split by the clock");
}

// Gaps inside a file and between files, records that go backwards, data cut short:
// what only the data records show is found without reading their samples.
TEST(SampleScope, WithoutSamplesGapsAndDamageInTheRecordsAreFound)
{
    TempDir dir;
    const std::vector<int> rates = {64, 32};
    write_annotated_edf(dir / "a.edf", rates, 4, {{0.5, 1.25, "Eyes closed"}, {3.0, -1, "Stim"}}, false, 0);
    write_annotated_edf(dir / "full.edf", rates, 4, {{1.0, -1, "Late"}}, false, 8);
    const std::string full = read_file(dir / "full.edf");
    const RecordLayout layout = record_layout(full);
    const auto records = [&](size_t first, size_t count) {
        return full.substr(layout.header + first * layout.record, count * layout.record);
    };
    const std::string head = full.substr(0, layout.header);

    // Records 0, 1, 3: a gap of one record in an EDF+C file.
    std::string gap = head + records(0, 2) + records(3, 1);
    set_header_field(gap, 236, 8, "3");
    write_bytes(dir / "gap.edf", gap);
    // Records 0, 2, 1: the third goes backwards.
    std::string back = head + records(0, 1) + records(2, 1) + records(1, 1);
    set_header_field(back, 236, 8, "3");
    write_bytes(dir / "back.edf", back);
    // The last record cut short.
    write_bytes(dir / "short.edf", full.substr(0, full.size() - layout.record / 2));

    const auto path = [&](const char* name) { return (dir / name).string(); };
    for (const FileJoin join : {FileJoin::end_to_end, FileJoin::clock}) {
        const std::string how = join == FileJoin::clock ? " by the clock" : " end to end";
        expect_same_but_samples({path("a.edf"), path("gap.edf")}, join, "gap" + how);
        expect_same_but_samples({path("a.edf"), path("back.edf")}, join, "backwards" + how);
        expect_same_but_samples({path("a.edf"), path("short.edf")}, join, "cut short" + how);
        expect_same_but_samples({path("back.edf"), path("short.edf")}, join, "nothing readable" + how);
    }
    // The fixtures hold what they claim.
    const EEGArray placed(std::vector<std::string>{path("a.edf"), path("gap.edf")}, FileJoin::clock,
                          SampleScope::none);
    EXPECT_EQ(placed.gap_spans.size(), 2u) << "the clock's gap and the file's own";
    EXPECT_EQ(placed.annotations.size(), 3u);
    const EEGArray backwards(std::vector<std::string>{path("a.edf"), path("back.edf")}, FileJoin::end_to_end,
                             SampleScope::none);
    ASSERT_EQ(backwards.load_report.refused.size(), 1u);
    EXPECT_NE(backwards.load_report.refused[0].reason.find("go backwards"), std::string::npos);
    const EEGArray cut(std::vector<std::string>{path("short.edf")}, FileJoin::end_to_end, SampleScope::none);
    EXPECT_EQ(cut.totalNumSamples, 3 * 64) << "the record cut short is dropped";
}
