#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include <edflib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "recording/EEGArray.h"
#include "support/EDFFixture.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// A file whose signal k holds the constant marker + k, stored exactly (one physical
// unit per digital step), so every sample tells which file and signal it came from.
void write_marked(const fs::path& p, double marker, int signals, int samples_per_record = 16, int records = 2)
{
    EDFFileSpec edf;
    edf.physical_min = -32768;
    edf.physical_max = 32767;
    edf.records = records;
    for (int k = 0; k < signals; ++k)
        edf.channels.push_back(
            {std::string("S").append(std::to_string(k)), samples_per_record, constant_signal(marker + k)});
    write_edf(p, edf);
}

void write_junk(const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(700, '#'); }

// The channel as runs of equal values: (value in uV, run length).
std::vector<std::pair<double, size_t>> runs(std::span<const double> channel)
{
    std::vector<std::pair<double, size_t>> out;
    for (double v : channel) {
        const double uv = std::round(v * 1000.0 * 1000.0) / 1000.0;
        if (out.empty() || out.back().first != uv)
            out.push_back({uv, 1});
        else
            ++out.back().second;
    }
    return out;
}
using Runs = std::vector<std::pair<double, size_t>>;

std::string message_of(const EEGArray::FileList& files)
{
    try {
        EEGArray rec(files);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// Whole paths compared by character code: capitals first, no numeric order.
TEST(EEGArrayLoad, JoinsFilesInSortedPathOrder)
{
    TempDir dir;
    write_marked(dir / "case_9.edf", 900, 1);
    write_marked(dir / "case_10.edf", 100, 1);
    write_marked(dir / "Case_B.edf", 500, 1);
    EEGArray rec(std::vector<std::string>{(dir / "case_9.edf").string(), (dir / "Case_B.edf").string(),
                                          (dir / "case_10.edf").string()});
    EXPECT_EQ(runs(rec.held_channel(0)), (Runs{{500, 32}, {100, 32}, {900, 32}}));
    EXPECT_EQ(rec.totalNumSamples, 96);
}

TEST(EEGArrayLoad, ReadsTheTextFormOfTheInputField)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 2);
    write_marked(dir / "b.edf", 200, 2);
    const std::string a = (dir / "a.edf").string(), b = (dir / "b.edf").string();
    for (const std::string& text : {b + ";" + a + ";", b + ";" + a, a + ";"}) {
        EEGArray rec(text);
        const Runs both = {{100, 32}, {200, 32}};
        EXPECT_EQ(runs(rec.held_channel(0)), text == a + ";" ? (Runs{{100, 32}}) : both) << text;
        EXPECT_EQ(rec.channel_count(), 2u) << text;
    }
    // Only one trailing empty entry is dropped: the one before it names no file.
    EXPECT_EQ(message_of(a + ";;"), "ERROR :: The file  does not exists.");
}

TEST(EEGArrayLoad, AddsChannelsForFilesWithMoreSignals)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 4);
    write_marked(dir / "b.edf", 200, 5);
    EEGArray rec(std::vector<std::string>{(dir / "b.edf").string(), (dir / "a.edf").string()});
    ASSERT_EQ(rec.channel_count(), 5u);
    EXPECT_EQ(runs(rec.held_channel(3)), (Runs{{103, 32}, {203, 32}}));
    EXPECT_EQ(runs(rec.held_channel(4)), (Runs{{204, 32}}));
    EXPECT_EQ(rec.channel_labels, (std::vector<std::string>{"S0", "S1", "S2", "S3", "S4"}));
}

TEST(EEGArrayLoad, FilesWithFewerSignalsExtendOnlyTheFirstChannels)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 4);
    write_marked(dir / "b.edf", 200, 2);
    EEGArray rec(std::vector<std::string>{(dir / "a.edf").string(), (dir / "b.edf").string()});
    ASSERT_EQ(rec.channel_count(), 4u);
    EXPECT_EQ(runs(rec.held_channel(1)), (Runs{{101, 32}, {201, 32}}));
    EXPECT_EQ(runs(rec.held_channel(2)), (Runs{{102, 32}}));
    EXPECT_EQ(rec.totalNumSamples, 64);
    EXPECT_GT(rec.held_channel(0).size(), rec.held_channel(2).size());
}

// The first signal of the last file read sets the rate of the whole recording.
TEST(EEGArrayLoad, SampleRateComesFromTheLastFileRead)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 2, 256);
    write_marked(dir / "b.edf", 200, 2, 128);
    write_junk(dir / "c.edf");
    EEGArray rec(std::vector<std::string>{(dir / "b.edf").string(), (dir / "a.edf").string()});
    EXPECT_DOUBLE_EQ(rec.sampleRate, 128.0);
    EXPECT_EQ(rec.totalNumSamples, 2 * 256 + 2 * 128);

    EEGArray with_junk_last(std::vector<std::string>{(dir / "c.edf").string(), (dir / "a.edf").string(),
                                                     (dir / "b.edf").string()});
    EXPECT_DOUBLE_EQ(with_junk_last.sampleRate, 128.0);

    EXPECT_DOUBLE_EQ(EEGArray().sampleRate, -1.0);
}

TEST(EEGArrayLoad, ScalesMicrovoltsToMillivolts)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.physical_min = -32768;
    edf.physical_max = 32767;
    edf.records = 1;
    edf.channels = {{"L1", 4, [](long long i) { return i == 0 ? 50.0 : -1234.0; }}};
    write_edf(dir / "a.edf", edf);
    EEGArray rec((dir / "a.edf").string());
    EXPECT_DOUBLE_EQ(rec.held_channel(0)[0], 0.05);
    EXPECT_DOUBLE_EQ(rec.held_channel(0)[1], -1.234);
}

// A path at which nothing exists fails the whole load, although files before it were read.
TEST(EEGArrayLoad, MissingPathFailsTheWholeLoad)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 1);
    write_marked(dir / "c.edf", 300, 1);
    const std::string missing = (dir / "b.edf").string();
    EXPECT_EQ(
        message_of(std::vector<std::string>{(dir / "c.edf").string(), missing, (dir / "a.edf").string()}),
        "ERROR :: The file " + missing + " does not exists.");

    // A recording that a failed load was asked to replace is left as it was.
    EEGArray rec((dir / "a.edf").string());
    EXPECT_THROW(rec.load_array_of_data(std::vector<std::string>{(dir / "c.edf").string(), missing}),
                 std::runtime_error);
    EXPECT_EQ(runs(rec.held_channel(0)), (Runs{{100, 32}}));
    EXPECT_EQ(rec.totalNumSamples, 32);
}

// A file that cannot be read is skipped and named in the report with its reason; the
// loader itself prints nothing.
TEST(EEGArrayLoad, SkipsUnreadableFilesAndReportsWhy)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 2);
    write_junk(dir / "b.edf");
    fs::create_directory(dir / "c.edf");
    const std::string b = (dir / "b.edf").string(), c = (dir / "c.edf").string();

    testing::internal::CaptureStdout();
    EEGArray rec(std::vector<std::string>{c, b, (dir / "a.edf").string()});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(runs(rec.held_channel(1)), (Runs{{101, 32}}));
    ASSERT_EQ(rec.load_report.refused.size(), 2u);
    EXPECT_EQ(rec.load_report.refused[0].path, b);
    EXPECT_THAT(rec.load_report.refused[0].reason, testing::HasSubstr("not an EDF file"));
    EXPECT_EQ(rec.load_report.refused[1].path, c);
    EXPECT_EQ(rec.load_report.refused[1].reason, "a folder, not a file");
    EXPECT_TRUE(rec.load_report.warnings.empty());

    // Nothing readable: no channel 0, so no recording; the report still says why.
    for (const std::string& alone : {b, c}) {
        LoadReport report;
        EXPECT_THROW(EEGArray r(alone, report), std::runtime_error) << alone;
        ASSERT_EQ(report.refused.size(), 1u) << alone;
        EXPECT_EQ(report.refused[0].path, alone);
    }
    // A load that fails at a missing path keeps what it saw before it.
    LoadReport report;
    EXPECT_THROW(EEGArray r(std::vector<std::string>{b, (dir / "z.edf").string()}, report),
                 std::runtime_error);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].path, b);
}

TEST(EEGArrayLoad, RefusesAnEmptyList)
{
    for (const EEGArray::FileList& list :
         {EEGArray::FileList(std::string()), EEGArray::FileList(std::vector<std::string>{}),
          EEGArray::FileList(std::vector<std::string>{""})})
        EXPECT_THROW(EEGArray rec(list), std::runtime_error);
}

TEST(EEGArrayLoad, ReadsPathsWithUnusualCharacters)
{
    TempDir dir;
    const std::vector<std::string> names = {"with space.edf", "ünïcødé café.edf", "it's \"quoted\".edf",
                                            "semi;colon.edf"};
    double marker = 100;
    for (const auto& n : names) write_marked(dir / n, marker++, 1);
    marker = 100;
    for (const auto& n : names) {
        EEGArray rec(std::vector<std::string>{(dir / n).string()});
        EXPECT_EQ(runs(rec.held_channel(0)), (Runs{{marker++, 32}})) << n;
    }
    // In the ";"-separated text a ";" inside a name splits it; the text form works
    // for every other name.
    EEGArray text((dir / names[2]).string() + ";" + (dir / names[1]).string() + ";");
    EXPECT_EQ(runs(text.held_channel(0)), (Runs{{102, 32}, {101, 32}}));
}

TEST(EEGArrayLoad, EndFrameNumberCountsWholeEpochsOfChannelZero)
{
    EEGArray rec;
    for (const auto& [samples, expected] : std::vector<std::pair<size_t, int64_t>>{
             {1000, 3}, {999, 2}, {250, 0}, {249, -1}, {100, -1}, {0, -1}}) {
        rec.set_channels({std::vector<double>(samples), std::vector<double>(5000)});
        EXPECT_EQ(rec.get_end_frame_number(250), expected) << samples;
    }
}

// EDFlib keeps a small table of open files: loads that succeed, loads of files it
// refuses and loads of files refused after opening must all give their file back.
TEST(EEGArrayLoad, ManyLoadsDoNotExhaustEDFlib)
{
    TempDir dir;
    write_marked(dir / "a.edf", 100, 4);
    write_junk(dir / "junk.edf");
    const fs::path hypnogram = testpaths::shared_edf_dir() / "edfio_SC4001EC-Hypnogram.edf";
    std::vector<std::string> failing = {(dir / "junk.edf").string()};
    if (fs::exists(hypnogram)) failing.push_back(hypnogram.string());
    for (int i = 0; i < 100; ++i) {
        EEGArray rec((dir / "a.edf").string());
        ASSERT_EQ(rec.channel_count(), 4u) << i;
        for (const auto& f : failing) EXPECT_THROW(EEGArray bad(f), std::runtime_error);
        EXPECT_THROW(EEGArray missing((dir / "none.edf").string()), std::runtime_error);
    }
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}

struct SharedFile {
    const char* name;
    size_t channels;
    double rate_hz;
    int64_t samples;
    const char* first_label;
};

TEST(EEGArrayLoad, LoadsTheAcceptedSharedFiles)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "eeglab_test.edf")) GTEST_SKIP() << "no shared EDF files";
    for (const SharedFile& f : {SharedFile{"eeglab_test.edf", 16, 256.0, 60 * 256, "EEG Fp1"},
                                SharedFile{"edfio_short_psg.edf", 7, 100.0, 300 * 100, "EEG Fpz-Cz"},
                                SharedFile{"mne_test_edf_stim_channel.edf", 25, 128.0, 1228, "EEG Fp1"},
                                SharedFile{"mne_test_reduced.edf", 139, 1.0, 6, "A1"}}) {
        EEGArray rec((shared / f.name).string());
        EXPECT_EQ(rec.channel_count(), f.channels) << f.name;
        EXPECT_DOUBLE_EQ(rec.sampleRate, f.rate_hz) << f.name;
        EXPECT_EQ(rec.totalNumSamples, f.samples) << f.name;
        EXPECT_EQ(rec.channel_labels.front(), f.first_label) << f.name;
    }
    // Mixed rates in one file: the 1 Hz Resp signal of the sleep file is 300 samples long.
    EEGArray psg((shared / "edfio_short_psg.edf").string());
    EXPECT_EQ(psg.held_channel(3).size(), 300u);
}

TEST(EEGArrayLoad, RefusesTheBrokenSharedFiles)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "prerau_test.edf")) GTEST_SKIP() << "no shared EDF files";
    const std::string good = (shared / "eeglab_test.edf").string();
    for (const char* name : {"prerau_test.edf", "edfio_SC4001EC-Hypnogram.edf"}) {
        const std::string path = (shared / name).string();
        LoadReport alone;
        EXPECT_THROW(EEGArray rec(path, alone), std::runtime_error) << name;
        ASSERT_EQ(alone.refused.size(), 1u) << name;
        EXPECT_EQ(alone.refused[0].path, path);

        EEGArray beside(std::vector<std::string>{path, good});
        EXPECT_EQ(beside.channel_count(), 16u) << name;
        EXPECT_EQ(beside.totalNumSamples, 60 * 256) << name;
        ASSERT_EQ(beside.load_report.refused.size(), 1u) << name;
        EXPECT_EQ(beside.load_report.refused[0].reason, alone.refused[0].reason) << name;
    }
}

// The joins keep their meaning-changing behaviour, and the report says what changed.
TEST(EEGArrayLoad, ReportsJoinsThatChangeTheMeaningOfTheData)
{
    TempDir dir;
    EDFFileSpec a;
    a.records = 2;
    for (const char* label : {"L1", "L2", "R1", "R2"})
        a.channels.push_back({label, 256, constant_signal(1.0)});
    write_edf(dir / "a.edf", a);
    EDFFileSpec b;
    b.records = 2;
    b.start_s = 2;
    const char* const b_labels[] = {"EEG Fp1", "EEG Fp2", "EEG F7", "EEG F8"};
    for (int k = 0; k < 16; ++k)
        b.channels.push_back({k < 4 ? b_labels[k] : "X" + std::to_string(k), 128, constant_signal(2.0)});
    write_edf(dir / "b.edf", b);
    const std::string pa = (dir / "a.edf").string(), pb = (dir / "b.edf").string();

    EEGArray rec(std::vector<std::string>{pb, pa});
    EXPECT_DOUBLE_EQ(rec.sampleRate, 128.0);
    EXPECT_EQ(rec.totalNumSamples, 2 * 256 + 2 * 128);
    EXPECT_EQ(rec.channel_rates_hz, std::vector<double>(16, 128.0));
    EXPECT_EQ(
        rec.load_report.warnings,
        (std::vector<std::string>{
            "Sample rates differ between the files: 256 Hz in " + pa + "; 128 Hz in " + pb +
                ". The recording takes 128 Hz, the rate of the last file read, for all of its samples.",
            "Signal counts differ between the files: 4 in " + pa + "; 16 in " + pb +
                ". Signals are joined by position, so signals 4 to 15 are missing from some files.",
            "Signal labels change where " + pb +
                " joins, though signals are joined by position: signal 0 \"L1\" is followed by \"EEG Fp1\", "
                "signal 1 \"L2\" is followed by \"EEG Fp2\", signal 2 \"R1\" is followed by \"EEG F7\", "
                "signal 3 \"R2\" is followed by \"EEG F8\".",
        }));

    // Files of one layout join without a notice; one of them named twice, or by a
    // second path, is read once: under the name that sorts first.
    a.start_s = 2;
    write_edf(dir / "c.edf", a);
    const std::string pc = (dir / "c.edf").string(), pc_dotted = (dir / "." / "c.edf").string();
    EEGArray same(std::vector<std::string>{pa, pc});
    EXPECT_TRUE(same.load_report.warnings.empty());
    EEGArray twice(std::vector<std::string>{pc, pa, pc, pc_dotted});  // sorted: pc_dotted, pa, pc, pc
    EXPECT_EQ(twice.totalNumSamples, 2 * 2 * 256);
    // c.edf, read first under its dotted name, starts 2 s after a.edf: their clocks overlap.
    EXPECT_EQ(
        twice.load_report.warnings,
        (std::vector<std::string>{pc + " is the same file as " + pc_dotted + "; it is read once.",
                                  pc + " is named more than once; it is read once.",
                                  pa + " starts at 2026-01-01 00:00:00, 4 s before " + pc_dotted +
                                      " ends, by the start times in their headers: the two overlap, and "
                                      "joined end to end everything from it on is drawn 4 s late."}));
}

// Each channel keeps the rate of its own signal for display; the outputs use sampleRate.
TEST(EEGArrayLoad, KeepsEachChannelsRate)
{
    const fs::path psg = testpaths::shared_edf_dir() / "edfio_short_psg.edf";
    if (!fs::exists(psg)) GTEST_SKIP() << "no shared EDF files";
    EEGArray rec(psg.string());
    EXPECT_EQ(rec.channel_rates_hz, (std::vector<double>{100, 100, 100, 1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(rec.sampleRate, 100.0);
    // Rates that differ within one file join nothing; R2 takes a signal without a unit.
    EXPECT_EQ(rec.load_report.warnings,
              std::vector<std::string>{
                  "Not a voltage: R2 (signal 3 \"Resp oro-nasal\") has no unit. Its values are "
                  "taken as they are, and its DSA's dB are not those of microvolts."});
}

TEST(EEGArrayLoad, LoadsTheGeneratedSample)
{
    ASSERT_TRUE(fs::exists(testpaths::sample_file())) << testpaths::sample_file();
    EEGArray whole(testpaths::sample_file().string());
    ASSERT_EQ(whole.channel_count(), 4u);
    EXPECT_EQ(whole.channel_labels, (std::vector<std::string>{"L1", "L2", "R1", "R2"}));
    EXPECT_DOUBLE_EQ(whole.sampleRate, 256.0);
    EXPECT_EQ(whole.totalNumSamples, 921600);
    for (const auto& ch : channels_of(whole)) EXPECT_EQ(ch.size(), 921600u);

    // The split case, named in reverse order in the text form, is the same recording.
    const fs::path split = testpaths::sample_dir() / "split";
    EEGArray joined((split / "orvanta_sample_part2.edf").string() + ";" +
                    (split / "orvanta_sample_part1.edf").string() + ";");
    EXPECT_DOUBLE_EQ(joined.sampleRate, 256.0);
    ASSERT_EQ(joined.channel_count(), 4u);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_TRUE(std::ranges::equal(joined.held_channel(c), whole.held_channel(c))) << "channel " << c;
}
