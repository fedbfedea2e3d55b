// A load that keeps no samples reads the same recording as one that keeps them all,
// but for the samples themselves: lengths, rates, labels, gaps, clock, annotations and
// every line of the report, on real files, damaged ones and joins.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "recording/EDFReader.h"
#include "recording/EEGArray.h"
#include "recording/SampleSource.h"
#include "recording/support/EDFlibReference.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Outcome of one load attempt, filled whether or not it succeeds. When the constructor throws, the
// recording stays default-built and the report keeps whatever the loader had written into it, so
// two failed loads can still be compared field by field.
struct Loads {
    std::string refused_with;  // what the whole load threw, empty when it built
    EEGArray recording;
    LoadReport report;
};

// Turns a refusal into data instead of a test failure. Only std::runtime_error is caught; any
// other exception leaves the helper and fails the calling test.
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

// Loads the files twice, once per scope, and treats the full load as the reference. Its ASSERT
// lines return from this helper only, so a caller goes on with its next set of files after one has
// failed.
void expect_same_but_samples(const std::vector<std::string>& files, FileJoin join, const std::string& name)
{
    const Loads all = load(files, join, SampleScope::every_channel);
    const Loads none = load(files, join, SampleScope::none);
    // Success is not required here: files that both loads refuse with the same message agree, and
    // the checks below then compare two default-built recordings.
    EXPECT_EQ(none.refused_with, all.refused_with) << name;
    EXPECT_EQ(none.report.read, all.report.read) << name;
    ASSERT_EQ(none.report.refused.size(), all.report.refused.size()) << name;
    for (size_t i = 0; i < all.report.refused.size(); ++i)
        EXPECT_EQ(none.report.refused[i].reason, all.report.refused[i].reason) << name << " " << i;
    EXPECT_EQ(none.report.warnings, all.report.warnings) << name;

    const EEGArray& a = all.recording;
    const EEGArray& n = none.recording;
    // Without this check a load that ignored the scope and kept its samples would pass every
    // comparison below.
    for (size_t k = 0; k < n.channel_count(); ++k)
        EXPECT_TRUE(n.held_channel(k).empty()) << name << " holds channel " << k;
    // The full load's lengths are first tied to the samples it really holds. The comparison of the
    // two length lists after it then says that the load without samples knows the true counts. The
    // size is asserted because the loop indexes by channel.
    ASSERT_EQ(a.channel_lengths.size(), a.channel_count()) << name;
    for (size_t k = 0; k < a.channel_count(); ++k)
        EXPECT_EQ(a.channel_lengths[k], static_cast<int64_t>(a.held_channel(k).size()))
            << name << " channel " << k;
    EXPECT_EQ(n.channel_lengths, a.channel_lengths) << name;
    EXPECT_EQ(n.channel_count(), a.channel_count()) << name;
    EXPECT_EQ(n.totalNumSamples, a.totalNumSamples) << name;
    EXPECT_EQ(n.sampleRate, a.sampleRate) << name;
    EXPECT_EQ(n.channel_labels, a.channel_labels) << name;
    EXPECT_EQ(n.channel_rates_hz, a.channel_rates_hz) << name;
    EXPECT_EQ(n.start_clock, a.start_clock) << name;
    // Asserted, not expected: the loop indexes both lists by the reference's count, and a shorter
    // list would be read past its end.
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

// Every channel read back from the files equals the loaded one to the bit: whole, and
// in ranges that start and end inside records, at the ends and across the seams.
void expect_read_back_equal(const std::vector<std::string>& files, FileJoin join, const std::string& name)
{
    // The scope is left at its default here, which keeps the samples: held_channel of this load is
    // the reference for every way of reading below.
    const EEGArray all(files, join);
    const EEGArray none(files, join, SampleScope::none);
    ASSERT_EQ(none.channel_count(), all.channel_count()) << name;
    for (size_t k = 0; k < all.channel_count(); ++k) {
        const auto length = static_cast<int64_t>(all.held_channel(k).size());
        // The last range is empty and starts at the end, which must give an empty result and not
        // an error. The channel needs at least one sample, or {0, 1} and {length - 1, 1} would lie
        // outside it. The range added below for 256 samples is {86, 128}, clear of both ends.
        std::vector<std::pair<int64_t, int64_t>> ranges = {{0, length}, {0, 1}, {length - 1, 1}, {length, 0}};
        if (length > 2) ranges.push_back({length / 3 + 1, length / 2});
        // Gap spans count channel 0's samples, so they are used unconverted for that channel only.
        // The range takes one recorded sample on either side: a gap of 384 samples from 256 gives
        // {255, 386}. Gaps that touch an end of the recording have no such neighbour and are left
        // out.
        for (const auto& gap : all.gap_spans)  // across a gap's ends (channel 0's samples)
            if (k == 0 && gap.start_sample > 0 && gap.start_sample + gap.length_samples < length)
                ranges.push_back({gap.start_sample - 1, gap.length_samples + 2});
        for (const auto& [first, count] : ranges) {
            const std::vector<double> read = none.channel_samples(k, first, count);
            ASSERT_EQ(read.size(), static_cast<size_t>(count)) << name;
            // Compared as bytes, so that even a zero of the other sign counts as a difference,
            // which == on doubles would let pass.
            EXPECT_EQ(
                0, std::memcmp(read.data(), all.held_channel(k).data() + first, read.size() * sizeof(double)))
                << name << " channel " << k << " from " << first << " for " << count;
            EXPECT_EQ(all.channel_samples(k, first, count), read) << name;
        }
        // In order, in pieces that cut records and files anywhere.
        for (const int64_t piece : {length < 2000 ? int64_t{1} : int64_t{641}, int64_t{65537}}) {
            // A new reader for each piece size, since read_next carries on from where the last
            // call stopped. Channels under 2000 samples are read one sample at a time, longer ones
            // 641 at a time to bound the number of calls. The last piece is shortened to what is
            // left, so the reader ends exactly at the length.
            EEGArray::ChannelReader reader(none, k);
            std::vector<double> read(static_cast<size_t>(length));
            for (int64_t at = 0; at < length; at += piece)
                reader.read_next(std::span<double>(read).subspan(
                    static_cast<size_t>(at), static_cast<size_t>(std::min(piece, length - at))));
            EXPECT_EQ(0, std::memcmp(read.data(), all.held_channel(k).data(), read.size() * sizeof(double)))
                << name << " channel " << k << " read in pieces of " << piece;
            // The reader now stands at the end of the channel, so a request for one more sample
            // must throw and not return short or stale data.
            std::vector<double> past(1);
            EXPECT_THROW(reader.read_next(past), std::out_of_range) << name;
        }
        // From a start sample inside a record, to the end.
        for (const int64_t first : {length / 2 + 1, length}) {
            // For 256 samples this starts at 129 and reads 127. A start equal to the length is
            // valid and leaves an empty read; one sample further on is refused, as checked after
            // this loop.
            EEGArray::ChannelReader reader(none, k, first);
            std::vector<double> read(static_cast<size_t>(length - first));
            reader.read_next(read);
            EXPECT_TRUE(read ==
                        std::vector<double>(all.held_channel(k).begin() + first, all.held_channel(k).end()))
                << name << " channel " << k << " from " << first;
        }
        EXPECT_THROW(EEGArray::ChannelReader(none, k, length + 1), std::out_of_range) << name;
        // The shared block cache, read from threads at once in epochs that cut its blocks,
        // each thread from its own place, going forward and jumping back.
        const RecordedChannel source(none, k);
        EXPECT_EQ(source.length(), length) << name;
        // Each thread has a buffer of its own, sized before the threads start, so the threads
        // share nothing they write to except what lies behind source.
        std::vector<std::vector<double>> by_thread(4, std::vector<double>(static_cast<size_t>(length)));
        {
            // The block around the threads matters: destroying the vector joins each jthread, so
            // all buffers are complete before they are compared. The index t is captured by value
            // because the loop changes it while the threads run.
            std::vector<std::jthread> threads;
            for (size_t t = 0; t < by_thread.size(); ++t)
                threads.emplace_back([&, t] {
                    // Epochs of 640, 641, 642 and 643 samples keep the threads out of step with
                    // one another. For 256 samples thread 2 first reads from 128 to the end, then
                    // jumps back and reads all from 0, so that buffers begun midway are filled as
                    // well.
                    const int64_t epoch = 640 + static_cast<int64_t>(t);
                    const int64_t begin = static_cast<int64_t>(t) * length / 4;
                    for (int64_t at : {begin, int64_t{0}})
                        for (; at < length; at += epoch) {
                            const int64_t m = std::min(epoch, length - at);
                            source.read(at, std::span<double>(by_thread[t])
                                                .subspan(static_cast<size_t>(at), static_cast<size_t>(m)));
                        }
                });
        }
        for (const auto& read : by_thread)
            EXPECT_EQ(0, std::memcmp(read.data(), all.held_channel(k).data(), read.size() * sizeof(double)))
                << name << " channel " << k << " through the shared cache";
        // Two samples from the last one straddle the end. The whole request must be refused, not
        // cut to the one sample that exists.
        std::vector<double> past(2);
        EXPECT_THROW(source.read(length - 1, past), std::out_of_range) << name;
        EXPECT_THROW(none.channel_samples(k, length - 1, 2), std::out_of_range) << name;
        EXPECT_THROW(none.channel_samples(k, -1, 1), std::out_of_range) << name;
    }
}

// The windows of get_dsa_frame, the same matrix from the files as from memory.
void expect_same_frames(const std::vector<std::string>& files, FileJoin join,
                        const std::vector<double>& starts_s, const std::string& name)
{
    // Frames are compared bit for bit, so the window read from the files has to pass through the
    // same arithmetic as the one in memory. The sizes are asserted first because memcmp reads as
    // many values as the reference holds.
    const EEGArray all(files, join);
    const EEGArray none(files, join, SampleScope::none);
    for (int k = 0; k < static_cast<int>(all.channel_count()); ++k)
        for (const double start : starts_s) {
            const DSAMatrix a = all.get_dsa_frame(2.5, 1200, 40, start, k);
            const DSAMatrix n = none.get_dsa_frame(2.5, 1200, 40, start, k);
            ASSERT_EQ(n.values.size(), a.values.size()) << name;
            EXPECT_EQ(0, std::memcmp(n.values.data(), a.values.data(), a.values.size() * sizeof(double)))
                << name << " channel " << k << " at " << start << " s";
        }
}

}  // namespace

TEST(SampleScope, ChannelSamplesReadFromTheFilesEqualTheLoadedOnes)
{
    // The shared files are optional and one of them stands for the set: when it is there, the
    // other five must be too. Without them the test still runs on the pair it writes itself.
    const fs::path shared = testpaths::shared_edf_dir();
    if (fs::exists(shared / "eeglab_test.edf")) {
        std::vector<std::string> readable;
        for (const char* name :
             {"eeglab_test.edf", "eegmmidb_S001R04.edf", "mne_test_reduced.edf", "edfio_short_psg.edf",
              "edfReader_edfPlusD.edf", "mne_test_edf_stim_channel.edf"}) {
            readable.push_back((shared / name).string());
            expect_read_back_equal({readable.back()}, FileJoin::end_to_end, name);
        }
        expect_read_back_equal(readable, FileJoin::end_to_end, "shared files joined");
    }
    TempDir dir;
    // Two channels at 64 and 32 Hz, two files 6 s apart by their clocks; signal 0 of the
    // second in mV, so that the unit conversion is read back as well.
    const auto wave = [](double hz) {
        // The inner lambda outlives this call inside the file spec, so it holds hz by value.
        return [hz](long long i) { return 900.0 * std::sin(0.1 * hz * static_cast<double>(i)); };
    };
    for (const auto& [name, start_s] : {std::pair{"a.edf", 0}, std::pair{"b.edf", 10}}) {
        EDFFileSpec fixture_file;
        fixture_file.records = 4;
        fixture_file.start_s = start_s;
        fixture_file.channels = {{"L1", 64, wave(3.0)}, {"L2", 32, wave(1.0)}};
        write_edf(dir / name, fixture_file);
    }
    std::string b = read_file(dir / "b.edf");
    // Offset of the physical dimension within the signal headers, counted per signal: 16 bytes of
    // label and 80 of transducer come before it.
    constexpr int kDimension = 96;
    // Only the header text changes, so the same stored integers now stand for values 1000 times
    // larger. Signal 0 thus needs a different factor in each file, and a reader that applied the
    // first file's factor throughout would fail.
    set_signal_field(b, kDimension, 8, 0, "mV");
    write_bytes(dir / "b.edf", b);
    const std::vector<std::string> pair = {(dir / "a.edf").string(), (dir / "b.edf").string()};
    expect_read_back_equal(pair, FileJoin::end_to_end, "pair end to end");
    expect_read_back_equal(pair, FileJoin::clock, "pair by the clock");
}

TEST(SampleScope, TheDSAWindowReadFromTheFilesIsTheLoadedOnes)
{
    const fs::path sample = testpaths::sample_dir();
    const std::vector<std::string> split = {(sample / "split/orvanta_sample_part1.edf").string(),
                                            (sample / "split/orvanta_sample_part2.edf").string()};
    // Lead-in only, a window across the seam at minute 30, the end, past the end.
    expect_same_frames(split, FileJoin::end_to_end, {0, 600, 1800 + 1.25, 3600, 1e7}, "split");
    // Channels of many blocks, across the seam.
    expect_read_back_equal(split, FileJoin::end_to_end, "split read back");
}

TEST(SampleScope, AFileChangedSinceTheLoadIsToldNotMisread)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 4;
    fixture_file.channels = {{"L1", 64, constant_signal(5)}, {"L2", 64, constant_signal(6)}};
    write_edf(dir / "a.edf", fixture_file);
    // Both loads come before the file is rewritten. This one has to go back to the file for its
    // samples, while the full load keeps the old values in memory.
    const EEGArray none((dir / "a.edf").string(), FileJoin::end_to_end, SampleScope::none);
    const EEGArray all((dir / "a.edf").string());
    // Shows that reading works while the file is unchanged, so that the throws below can only come
    // from the rewriting.
    EXPECT_EQ(none.channel_samples(0, 0, 64),
              std::vector<double>(all.held_channel(0).begin(), all.held_channel(0).begin() + 64));
    // The same layout with other values, written a second later: not the file loaded.
    fixture_file.channels[0].value = constant_signal(7);
    write_edf(dir / "a.edf", fixture_file);
    // The rewritten file has the same size, and on a coarse file clock it could get the same time
    // as well. Moving the time on makes the change visible however fast the test runs.
    fs::last_write_time(dir / "a.edf", fs::last_write_time(dir / "a.edf") + std::chrono::seconds(1));
    EXPECT_THROW(none.channel_samples(0, 0, 64), EDFReadError);
    // With one channel fewer the file has another layout and size too, so its time needs no help.
    fixture_file.channels.pop_back();
    write_edf(dir / "a.edf", fixture_file);
    EXPECT_THROW(none.channel_samples(0, 0, 64), EDFReadError);
}

TEST(SampleScope, WithoutSamplesTheSharedFilesReadAsWithThem)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "eeglab_test.edf")) GTEST_SKIP() << "no shared EDF files";
    std::vector<std::string> every;
    // The iterator's order is unspecified, so the joins below may differ between machines. Both
    // loads get the same list, and the comparison holds in whichever order it comes. Damaged files
    // stay in it, since refusals are compared as well.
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
    // Four records of one second from second 0; a duration of -1 writes an annotation without one.
    // The other file starts at second 8, which leaves 4 s, or 256 samples at 64 Hz, between the
    // two by the clock.
    write_annotated_edf(dir / "a.edf", rates, 4, {{0.5, 1.25, "Eyes closed"}, {3.0, -1, "Stim"}}, false, 0);
    write_annotated_edf(dir / "full.edf", rates, 4, {{1.0, -1, "Late"}}, false, 8);
    const std::string full = read_file(dir / "full.edf");
    const RecordLayout layout = record_layout(full);
    // Cuts whole records out as bytes. Each one carries its own onset in its annotation signal, so
    // leaving out or reordering records changes the times the file tells, with no sample touched.
    const auto records = [&](size_t first, size_t count) {
        return full.substr(layout.header + first * layout.record, count * layout.record);
    };
    const std::string head = full.substr(0, layout.header);

    // Records 0, 1, 3: a gap of one record in an EDF+C file.
    std::string gap = head + records(0, 2) + records(3, 1);
    // The copied header still says 4 records. It has to agree with the 3 that follow, or the file
    // would count as cut short and the gap would not be what is tested.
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
        expect_read_back_equal({path("a.edf"), path("gap.edf")}, join, "gap read back" + how);
        expect_same_but_samples({path("a.edf"), path("back.edf")}, join, "backwards" + how);
        expect_same_but_samples({path("a.edf"), path("short.edf")}, join, "cut short" + how);
        expect_same_but_samples({path("back.edf"), path("short.edf")}, join, "nothing readable" + how);
    }
    // The fixtures hold what they claim.
    const EEGArray placed(std::vector<std::string>{path("a.edf"), path("gap.edf")}, FileJoin::clock,
                          SampleScope::none);
    // Equality between two loads would also hold if both missed the damage, so the counts are
    // pinned here: one gap from second 4 to 8, one for the record left out.
    EXPECT_EQ(placed.gap_spans.size(), 2u) << "the clock's gap and the file's own";
    EXPECT_EQ(placed.annotations.size(), 3u);
    const EEGArray backwards(std::vector<std::string>{path("a.edf"), path("back.edf")}, FileJoin::end_to_end,
                             SampleScope::none);
    // A join goes on without the file it cannot use and lists it with its reason, where a throw
    // would have lost the sound file too.
    ASSERT_EQ(backwards.load_report.refused.size(), 1u);
    EXPECT_NE(backwards.load_report.refused[0].reason.find("go backwards"), std::string::npos);
    const EEGArray cut(std::vector<std::string>{path("short.edf")}, FileJoin::end_to_end, SampleScope::none);
    EXPECT_EQ(cut.totalNumSamples, 3 * 64) << "the record cut short is dropped";
}
