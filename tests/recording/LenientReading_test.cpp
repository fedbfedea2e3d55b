// The second, lenient reading of files that EDFlib refuses: each deviation from the
// rules is read with its warning and the samples EDFlib gives for the repaired file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <edflib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recording/EDFReader.h"
#include "recording/EEGArray.h"
#include "recording/support/EDFlibReference.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Signal fields as EDF lays them out (offsets in units of the signal count).
constexpr int kLabel = 0, kTransducer = 16, kPrefilter = 136;

// Three ordinary signals at 64, 32 and 8 Hz, the annotation signal last, 6 records.
constexpr int kRecords = 6;
// With records of 1 s these rates are also the samples per record, so one record holds 64, 32 and
// 8 samples. The rates differ so that an offset computed with the wrong signal's rate shows up in
// the comparison.
const std::vector<int> kRates = {64, 32, 8};
constexpr int kAnnotationSignal = 3;

// Every sample must equal EDFlib's, bit for bit; `records` of them per signal when
// the lenient reading keeps fewer records.
void expect_samples_equal(const std::vector<std::vector<double>>& ours, const EDFlibReading& ref, int records,
                          const std::string& name)
{
    // The annotation signal is in neither list, so both hold three signals for the fixture's
    // files. An ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_EQ(ours.size(), ref.samples.size()) << name;
    for (size_t s = 0; s < ours.size(); ++s) {
        // Dividing first gives the samples per record: for the 64 Hz signal and 5 records kept,
        // 384 / 6 * 5 = 320. The reference is compared from its start, so this suits only a
        // reading that drops records at the end.
        const size_t n = ref.samples[s].size() / kRecords * static_cast<size_t>(records);
        ASSERT_EQ(ours[s].size(), n) << name << " signal " << s;
        // Comparing bytes is stricter than comparing doubles with ==, which would take 0.0 and
        // -0.0 as equal.
        EXPECT_EQ(0, std::memcmp(ours[s].data(), ref.samples[s].data(), n * sizeof(double)))
            << name << " signal " << s;
    }
}

// Holds one undamaged file in three forms: its bytes, EDFlib's reading of it and the sizes of its
// header and records. Tests damage copies of the bytes and compare against the reference, so these
// members must stay as the constructor leaves them.
struct Fixture {
    TempDir dir;
    std::string good;
    EDFlibReading reference;
    RecordLayout layout{};
    explicit Fixture(bool bdf = false)
    {
        // The negative duration of "Stim" means that it has none, and it reads back as an empty
        // optional. The file is called good.edf for BDF too, so the name does not tell the format.
        write_annotated_edf(dir / "good.edf", kRates, kRecords,
                            {{0.5, 1.25, "Eyes closed"}, {3.0, -1, "Stim"}}, bdf);
        good = read_file(dir / "good.edf");
        reference = read_with_edflib(dir / "good.edf");
        layout = record_layout(good);
    }
    // The records' data in the file, from record `first` on, `count` of them.
    std::string records(size_t first, size_t count) const
    {
        // The bytes include each record's part of the annotation signal, so a record copied
        // elsewhere takes its original onset along. With first = 4 and count = 1 the slice starts
        // four record lengths after the header. A count past the end is cut off by substr, and a
        // start past the end throws.
        return good.substr(layout.header + first * layout.record, count * layout.record);
    }
};

// One way to break the rules, applied to a copy of the good bytes. The damage function also gets
// the fixture because some damage depends on the record size. The warning is a fragment of the
// expected text, and a row names the records only when fewer than six survive.
struct Deviation {
    const char* name;
    std::function<void(std::string&, const Fixture&)> damage;
    const char* warning;
    int records = kRecords;  // records the lenient reading keeps
};

// Each row must be refused by EDFlib, yield exactly one warning and leave the samples of the kept
// records unchanged, or the loop over this table fails. Byte 160 lies inside the recording field,
// which covers bytes 88 to 167. Cutting half a record leaves five whole ones, and the count of -1
// is replaced by the six that the file size gives. EDF+C and EDF+D have equal length, so that
// exchange moves no later byte.
const Deviation kDeviations[] = {
    {"annotation prefilter",
     [](std::string& b, const Fixture&) { set_signal_field(b, kPrefilter, 80, kAnnotationSignal, "HP:0Hz"); },
     "the prefiltering field of the annotation signal 3 is not blank, as EDF+ requires, but \"HP:0Hz\""},
    {"annotation transducer",
     [](std::string& b, const Fixture&) { set_signal_field(b, kTransducer, 80, kAnnotationSignal, "none"); },
     "the transducer type of the annotation signal 3 is not blank"},
    {"control character in the recording field", [](std::string& b, const Fixture&) { b[160] = '\x07'; },
     "the recording field holds bytes that are not printable ASCII"},
    {"control character in a label",
     [](std::string& b, const Fixture&) { set_signal_field(b, kLabel, 16, 1, "S\x01"); },
     "the label field of signal 1 holds bytes that are not printable ASCII"},
    {"invalid start date", [](std::string& b, const Fixture&) { set_header_field(b, 168, 8, "31.13.99"); },
     "the start date \"31.13.99\" is not a date dd.mm.yy (not used)"},
    {"invalid start time", [](std::string& b, const Fixture&) { set_header_field(b, 176, 8, "25:00:00"); },
     "the start time \"25:00:00\" is not a time hh.mm.ss (not used)"},
    {"patient field without EDF+ subfields",
     [](std::string& b, const Fixture&) { set_header_field(b, 8, 80, "nobody"); },
     "the patient field does not hold the EDF+ subfields"},
    {"record count with a blank before it",
     [](std::string& b, const Fixture&) { set_header_field(b, 236, 8, " 6"); },
     "the number of data records field \"6\" begins with a blank"},
    {"one stray byte after the last record", [](std::string& b, const Fixture&) { b += 'x'; },
     "the file holds 1 bytes after its last data record (ignored)"},
    {"last record cut short",
     [](std::string& b, const Fixture& f) { b.resize(b.size() - f.layout.record / 2); },
     "its last data record is cut short", kRecords - 1},
    {"record count -1", [](std::string& b, const Fixture&) { set_header_field(b, 236, 8, "-1"); },
     "the number of data records is -1 (unknown); the file holds 6 whole data records"},
    {"contiguous EDF+D", [](std::string& b, const Fixture&) { b.replace(b.find("EDF+C"), 5, "EDF+D"); },
     "it is marked EDF+D (discontinuous), but its data records follow each other without gaps; read as "
     "continuous"},
};

std::vector<std::string> warnings_of(const EDFReader& r) { return r.warnings(); }

}  // namespace

TEST(LenientReading, EachDeviationIsReadWithItsWarningAndEDFlibsSamples)
{
    Fixture f;
    for (const Deviation& d : kDeviations) {
        // A fresh copy for each row keeps the damage of one row out of the next, which would
        // otherwise bring more than one warning.
        std::string bytes = f.good;
        d.damage(bytes, f);
        const fs::path p = f.dir / "deviant.edf";
        write_bytes(p, bytes);
        // EDFlib refuses each of these; the test would prove nothing otherwise.
        EXPECT_THROW(read_with_edflib(p), std::runtime_error) << d.name;
        // The warnings are checked before any samples are read, so the constructor itself must
        // already have found the deviation, including a wrong file size.
        EDFReader reader(p.string());
        EXPECT_TRUE(reader.lenient()) << d.name;
        // This must be an ASSERT because the next lines index the first warning, which is
        // undefined for an empty list. It ends the whole test, so later rows are not tried.
        ASSERT_EQ(reader.warnings().size(), 1u)
            << d.name << ": " << testing::PrintToString(warnings_of(reader));
        // With a start position of 0, rfind can match only at the beginning, so this checks that
        // the warning opens with the file's path.
        EXPECT_EQ(reader.warnings()[0].rfind(p.string() + ": ", 0), 0u) << d.name;
        EXPECT_THAT(reader.warnings()[0], HasSubstr(d.warning)) << d.name;
        expect_samples_equal(reader.read_all(), f.reference, d.records, d.name);
        // Both annotations are stored in the first record, so even the row that loses its last
        // record still has two.
        EXPECT_EQ(reader.annotations().size(), 2u) << d.name;
    }
    // EDFlib counts its open files for the whole process. The readers of the loop are gone by now,
    // so a count above zero means that a refused or finished reading kept its handle.
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}

TEST(LenientReading, BDFDeviationsReadWithEDFlibsSamples)
{
    // The field offsets used for the damage are the same in a BDF header; only the samples are
    // wider, three bytes instead of two.
    Fixture f(true);
    std::string bytes = f.good;
    set_signal_field(bytes, kPrefilter, 80, kAnnotationSignal, "HP:0Hz");
    write_bytes(f.dir / "deviant.bdf", bytes);
    EDFReader reader((f.dir / "deviant.bdf").string());
    EXPECT_TRUE(reader.lenient());
    ASSERT_EQ(reader.warnings().size(), 1u);
    EXPECT_THAT(reader.warnings()[0], HasSubstr("the prefiltering field of the annotation signal 3"));
    expect_samples_equal(reader.read_all(), f.reference, kRecords, "BDF");
    // The unchanged BDF+ goes EDFlib's way, with the same values.
    EDFReader strict((f.dir / "good.edf").string());
    EXPECT_FALSE(strict.lenient());
    expect_samples_equal(strict.read_all(), f.reference, kRecords, "BDF strict");
}

TEST(LenientReading, EDFPlusMarkWithoutAnnotationSignalReadsAsPlainEDF)
{
    TempDir dir;
    EDFFileSpec plus;
    plus.records = 4;
    plus.channels = {{"L1", 32, [](long long i) { return i * 3.1 - 100; }},
                     {"L2", 16, constant_signal(-7.0)}};
    // The writer adds an annotation signal after the two channels, at index 2, and marks the file
    // EDF+C.
    write_edf(dir / "plus.edf", plus);
    std::string bytes = read_file(dir / "plus.edf");
    std::string plain = bytes;
    set_header_field(plain, 192, 44, "");  // the repair: no EDF+ mark, the signal is ordinary
    // The new label no longer names an EDF+ annotation signal, so the signal counts as ordinary
    // data. Both copies get it, which leaves the EDF+ mark as their only difference.
    set_signal_field(bytes, kLabel, 16, 2, "Annotations");
    set_signal_field(plain, kLabel, 16, 2, "Annotations");
    write_bytes(dir / "marked.edf", bytes);
    write_bytes(dir / "plain.edf", plain);
    EDFReader reader((dir / "marked.edf").string());
    ASSERT_EQ(reader.warnings().size(), 1u);
    EXPECT_THAT(reader.warnings()[0],
                HasSubstr("it is marked EDF+C but has no annotation signal (read as plain EDF)"));
    const auto ours = reader.read_all();
    const EDFlibReading ref = read_with_edflib(dir / "plain.edf");
    // Two written channels plus the former annotation signal, whose text bytes are now decoded as
    // sample values. EDFlib does the same with the plain copy, so the third signal can be compared
    // as well.
    ASSERT_EQ(ours.size(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(ours[s], ref.samples[s]) << s;
}

// Records dropped from a contiguous file leave gaps in time that their onsets show.
TEST(LenientReading, DiscontinuousRecordsArePlacedByTheirOnsets)
{
    Fixture f;
    // Builds an EDF+D file from chosen records of the good one, in the order given; repeats are
    // allowed. Each record keeps its old onset, so {0, 1, 4, 5} gives a file whose third record
    // says that it starts at 4 s.
    const auto plus_d = [&](const std::vector<size_t>& kept) {
        std::string b = f.good.substr(0, f.layout.header);
        b.replace(b.find("EDF+C"), 5, "EDF+D");
        // The count must follow the selection, or the file would be refused or warned about for
        // its length before its onsets matter.
        set_header_field(b, 236, 8, std::to_string(kept.size()));
        for (const size_t r : kept) b += f.records(r, 1);
        return b;
    };
    // Records 0, 1, 4, 5: one gap of 2 s, filled with zeros; the time axis stays 6 s.
    write_bytes(f.dir / "gap.edf", plus_d({0, 1, 4, 5}));
    EDFReader gap((f.dir / "gap.edf").string());
    ASSERT_EQ(gap.warnings().size(), 1u);
    EXPECT_THAT(gap.warnings()[0], HasSubstr("leave 1 gap of 2 s in all; each channel holds zeros there"));
    // Four records of 1 s and a gap of 2 s make 6 s; equally, the last record starts at 5 s and
    // lasts 1 s.
    EXPECT_DOUBLE_EQ(gap.duration_s(), 6.0);
    const auto data = gap.read_all();
    for (size_t s = 0; s < kRates.size(); ++s) {
        const size_t rate = static_cast<size_t>(kRates[s]);
        ASSERT_EQ(data[s].size(), 6 * rate) << s;
        EXPECT_EQ(gap.signals()[s].num_samples, static_cast<int64_t>(6 * rate));
        const auto& ref = f.reference.samples[s];
        // At 64 Hz, samples 0 to 127 come from records 0 and 1, 128 to 255 are the gap, and 256 to
        // 383 come from records 4 and 5. The third record in the file thus lands at index 4 *
        // rate, not 2 * rate.
        EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + 2 * rate, data[s].begin())) << s;
        EXPECT_TRUE(std::all_of(data[s].begin() + 2 * rate, data[s].begin() + 4 * rate, [](double v) {
            return v == 0.0;
        })) << s;
        EXPECT_TRUE(std::equal(ref.begin() + 4 * rate, ref.end(), data[s].begin() + 4 * rate)) << s;
    }
    // EDFlib wrote both annotations into the first record: their onsets stay true.
    ASSERT_EQ(gap.annotations().size(), 2u);
    EXPECT_EQ(gap.annotations()[0].text, "Eyes closed");
    EXPECT_DOUBLE_EQ(gap.annotations()[0].onset_s, 0.5);
    EXPECT_DOUBLE_EQ(*gap.annotations()[0].duration_s, 1.25);
    // 3.0 s falls inside the gap from 2 to 4 s. The annotation is kept all the same and is not
    // moved to a neighbouring record.
    EXPECT_DOUBLE_EQ(gap.annotations()[1].onset_s, 3.0);
    EXPECT_FALSE(gap.annotations()[1].duration_s.has_value());

    // In the first selection record 1 starts at 1 s although record 2 before it ended at 3 s. In
    // the second the repeated record starts at 1 s while its twin runs until 2 s.
    const struct {
        const char* name;
        std::vector<size_t> kept;
    } refused[] = {{"backwards", {0, 2, 1, 3}}, {"overlapping", {0, 1, 1, 2}}};
    for (const auto& c : refused) {
        write_bytes(f.dir / "bad.edf", plus_d(c.kept));
        try {
            EDFReader r((f.dir / "bad.edf").string());
            // Reached only if the constructor returns, so the refusal must come on opening and not
            // at the first read.
            ADD_FAILURE() << c.name << " accepted";
        } catch (const EDFReadError& e) {
            EXPECT_THAT(e.reason(), HasSubstr("its records overlap or go backwards")) << c.name;
        }
    }
}

TEST(LenientReading, TheSharedFilesThatEDFlibRefusesAreRead)
{
    const fs::path shared = testpaths::shared_edf_dir();
    // One file stands for the whole set: if it is there and another is missing, the test fails
    // instead of being skipped.
    if (!fs::exists(shared / "edfReader_edfPlusD.edf")) GTEST_SKIP() << "no shared EDF files";
    TempDir dir;

    // Only the annotation signal's prefilter breaks the rules: blanked, EDFlib reads it.
    const fs::path mmidb = shared / "eegmmidb_S001R04.edf";
    std::string repaired = read_file(mmidb);
    // The 64 data signals have the indices 0 to 63, so the annotation signal is number 64. The
    // change goes to a copy; the shared file stays as it is.
    set_signal_field(repaired, kPrefilter, 80, 64, "");
    write_bytes(dir / "repaired.edf", repaired);
    const EDFlibReading ref = read_with_edflib(dir / "repaired.edf");
    EDFReader reader(mmidb.string());
    ASSERT_EQ(reader.warnings().size(), 1u);
    EXPECT_THAT(reader.warnings()[0], HasSubstr("\"HP:0Hz LP:0Hz N:0Hz\""));
    const auto ours = reader.read_all();
    ASSERT_EQ(ours.size(), 64u);
    for (size_t s = 0; s < 64; ++s) ASSERT_EQ(ours[s], ref.samples[s]) << s;
    // Its annotations, as EDFlib reads them from the repaired copy: 30, with durations.
    ASSERT_EQ(reader.annotations().size(), 30u);
    ASSERT_EQ(ref.annotations.size(), 30u);
    for (size_t a = 0; a < 30; ++a) {
        const auto& mine = reader.annotations()[a];
        // EDFlib's onsets count units of 100 ns, so 42000000 ticks are 4.2 s. The tolerance allows
        // for rounding in the product.
        EXPECT_NEAR(mine.onset_s, ref.annotations[a].onset_ticks * 1e-7, 1e-9) << a;
        ASSERT_TRUE(mine.duration_s.has_value()) << a;
        EXPECT_DOUBLE_EQ(*mine.duration_s, std::stod(ref.annotations[a].duration)) << a;
        EXPECT_EQ(mine.text, ref.annotations[a].text) << a;
    }
    EXPECT_EQ(reader.annotations()[0].text, "T0");
    EXPECT_NEAR(*reader.annotations()[0].duration_s, 4.2, 1e-9);

    // Eleven 1 s records at 0, 2, 4, 5, 6, 7, 8, 9, 12, 15 and 19 s: five gaps, 9 s.
    EDFReader plus_d((shared / "edfReader_edfPlusD.edf").string());
    ASSERT_EQ(plus_d.warnings().size(), 1u);
    // The missing seconds are 1, then 3, then 10 and 11, then 13 and 14, then 16 to 18: 1 + 1 + 2
    // + 2 + 3 = 9. With the eleven records that makes the 20 s below.
    EXPECT_THAT(plus_d.warnings()[0], HasSubstr("leave 5 gaps of 9 s in all"));
    EXPECT_DOUBLE_EQ(plus_d.duration_s(), 20.0);
    const auto d = plus_d.read_all();
    ASSERT_EQ(d[0].size(), 20u * 200u);
    for (const int second : {1, 3, 10, 11, 13, 14, 16, 17, 18}) {
        const auto begin = d[5].begin() + second * 200;  // "sine 1 Hz"
        EXPECT_TRUE(std::all_of(begin, begin + 200, [](double v) { return v == 0.0; })) << second;
    }
    // Marked EDF+C and its annotation lists unchecked, EDFlib reads the same records one
    // after the other: each record's samples must be EDFlib's, at its own second.
    std::string contiguous = read_file(shared / "edfReader_edfPlusD.edf");
    contiguous.replace(contiguous.find("EDF+D"), 5, "EDF+C");
    write_bytes(dir / "contiguous.edf", contiguous);
    const EDFlibReading joined = read_with_edflib(dir / "contiguous.edf", false);
    ASSERT_EQ(joined.samples.size(), d.size());
    // Entry k is the onset of the k-th record in the file. For k = 8 the joined samples 1600 to
    // 1799 must stand at 12 * 200 = 2400 to 2599. The loop takes 200 samples per record for every
    // signal.
    const int seconds[] = {0, 2, 4, 5, 6, 7, 8, 9, 12, 15, 19};
    for (size_t s = 0; s < d.size(); ++s)
        for (size_t k = 0; k < std::size(seconds); ++k)
            EXPECT_TRUE(std::equal(joined.samples[s].begin() + k * 200,
                                   joined.samples[s].begin() + (k + 1) * 200,
                                   d[s].begin() + seconds[k] * 200))
                << "signal " << s << " record " << k;
}

// Every shared file that EDFlib reads goes its way, with its values to the bit.
TEST(LenientReading, SharedFilesThatEDFlibReadsKeepItsValues)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "eeglab_test.edf")) GTEST_SKIP() << "no shared EDF files";
    for (const char* name : {"eeglab_test.edf", "mne_test_reduced.edf", "edfio_short_psg.edf",
                             "mne_test_edf_stim_channel.edf"}) {
        const EDFlibReading ref = read_with_edflib(shared / name);
        EDFReader reader((shared / name).string());
        EXPECT_FALSE(reader.lenient()) << name;
        EXPECT_TRUE(reader.warnings().empty()) << name;
        EXPECT_EQ(reader.read_all(), ref.samples) << name;
    }
    // mne_test_reduced.edf: five annotations, some with durations, as EDFlib reads them.
    const EDFlibReading ref = read_with_edflib(shared / "mne_test_reduced.edf");
    EDFReader reader((shared / "mne_test_reduced.edf").string());
    // The samples are not used here; the call keeps the order of the other tests, which read the
    // samples before they ask for the annotations.
    reader.read_all();
    ASSERT_EQ(reader.annotations().size(), ref.annotations.size());
    ASSERT_EQ(ref.annotations.size(), 5u);
    for (size_t a = 0; a < ref.annotations.size(); ++a) {
        const auto& mine = reader.annotations()[a];
        EXPECT_NEAR(mine.onset_s, ref.annotations[a].onset_ticks * 1e-7, 1e-9) << a;
        // EDFlib gives the duration as text, empty when there is none. Only its presence is
        // compared here, not its value.
        EXPECT_EQ(mine.duration_s.has_value(), !ref.annotations[a].duration.empty()) << a;
        EXPECT_EQ(mine.text, ref.annotations[a].text) << a;
    }
}

TEST(LenientReading, RefusesWhatCannotBeReadSafely)
{
    Fixture f;
    // Returns the reason for the refusal, or a fixed text when the file opens, so that a failed
    // match prints what happened. Both returns must be std::string, since the lambda's return type
    // is deduced.
    const auto refused = [&](const std::string& bytes) {
        write_bytes(f.dir / "bad.edf", bytes);
        try {
            EDFReader r((f.dir / "bad.edf").string());
        } catch (const EDFReadError& e) {
            return e.reason();
        }
        return std::string("(accepted)");
    };
    std::string b = f.good;
    // This deviation alone would be read with a warning. Every case below adds a second one to it,
    // so the reasons come from the lenient reading and not just from EDFlib's refusal.
    set_signal_field(b, kPrefilter, 80, kAnnotationSignal, "HP:0Hz");  // lenient path
    const auto with = [&](const std::function<void(std::string&)>& damage) {
        std::string c = b;
        damage(c);
        return refused(c);
    };
    // A parser that stops at the first odd character would take 8e+003 as 8000 and drop the rest.
    // The field must be a number as a whole.
    EXPECT_THAT(with([](std::string& c) { set_signal_field(c, 104, 8, 0, "8e+003.5"); }),
                HasSubstr("signal 0 (\"S0\"): the physical minimum field \"8e+003.5\" is not a number"));
    // A header has 256 bytes for the file and 256 for each signal: with four signals, 256 * 5 =
    // 1280.
    EXPECT_THAT(with([](std::string& c) { set_header_field(c, 184, 8, "999"); }),
                HasSubstr("the header size field \"999\" is not 1280"));
    // Two whole records too many, eight where the header says six, are refused, whereas a single
    // stray byte is ignored with a warning.
    EXPECT_THAT(with([&](std::string& c) { c += f.records(0, 2); }),
                HasSubstr("the file is longer than its header"));
    // Four of six records are left. Only a last record cut short is tolerated, not whole records
    // missing.
    EXPECT_THAT(with([&](std::string& c) { c.resize(c.size() - 2 * f.layout.record); }),
                HasSubstr("the data are shorter than the header claims"));
    EXPECT_THAT(with([](std::string& c) { set_header_field(c, 236, 8, "six"); }),
                HasSubstr("the number of data records field \"six\" is not a whole number"));
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}
