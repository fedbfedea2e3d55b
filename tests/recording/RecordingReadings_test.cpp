// Readings of real recordings beyond the strict rules: EDF+C whose record onsets leave
// gaps, physical units other than microvolts, header text in Latin-1, the start clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <edflib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/ClockText.h"
#include "recording/EDFReader.h"
#include "recording/EEGArray.h"
#include "recording/support/EDFlibReference.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// The dimension field follows the 16 bytes of the label and the 80 of the transducer type, both
// per signal: 16 + 80 = 96.
constexpr int kLabel = 0, kDimension = 96;
const std::vector<int> kRates = {64, 32, 8};
constexpr int kRecords = 6;

// A clean EDF+C of six 1 s records, and the same file with only some of its records.
struct GapFixture {
    TempDir dir;
    std::string good;
    RecordLayout layout{};
    EDFlibReading reference;
    GapFixture()
    {
        // Both annotations go into record 0. Every selection of records below includes it, so the
        // annotations survive even when the second they refer to is dropped.
        write_annotated_edf(dir / "good.edf", kRates, kRecords,
                            {{0.5, 1.25, "Eyes closed"}, {3.0, -1, "Stim"}});
        good = read_file(dir / "good.edf");
        layout = record_layout(good);
        reference = read_with_edflib(dir / "good.edf");
    }
    // Still marked EDF+C: only the onsets in the annotation signal tell the gap.
    fs::path with_records(const std::vector<size_t>& kept, const char* name) const
    {
        // The header is copied unchanged apart from the record count, and the records follow in
        // the order of the list, each with its original onset. A name used twice overwrites the
        // earlier file.
        std::string b = good.substr(0, layout.header);
        set_header_field(b, 236, 8, std::to_string(kept.size()));
        for (const size_t r : kept) b += good.substr(layout.header + r * layout.record, layout.record);
        write_bytes(dir / name, b);
        return dir / name;
    }
};

// Tests the half-open range from `from` up to but not including `to`; an empty range passes. The
// range must lie within the vector, which is why the caller asserts the size first. The casts give
// the iterators a signed offset.
bool all_zero(const std::vector<double>& v, size_t from, size_t to)
{
    return std::all_of(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to),
                       [](double x) { return x == 0.0; });
}

}  // namespace

TEST(RecordingReadings, EDFPlusCWhoseOnsetsLeaveAGapIsPlacedByThem)
{
    GapFixture f;
    const fs::path gap = f.with_records({0, 1, 4, 5}, "gap.edf");
    // EDFlib opens it when it skips the annotations: the gap shows only in the onsets.
    EXPECT_NO_THROW(read_with_edflib(gap, false));
    // The gap follows from the onsets and not from the samples, so both ways of decoding must give
    // the same data, warning and spans.
    for (const auto decoding : {EDFReader::Decoding::blocks, EDFReader::Decoding::edflib}) {
        EDFReader reader(gap.string(), decoding);
        // EDFlib accepts the header, so this is not the lenient reading; records are placed by
        // their onsets on the ordinary path too.
        EXPECT_FALSE(reader.lenient());
        const auto data = reader.read_all();
        ASSERT_EQ(reader.warnings().size(), 1u) << testing::PrintToString(reader.warnings());
        EXPECT_THAT(
            reader.warnings()[0],
            HasSubstr("it is marked EDF+C (continuous), but its data records leave 1 gap of 2 s in all; "
                      "each channel holds zeros there"));
        EXPECT_DOUBLE_EQ(reader.duration_s(), 6.0);
        for (size_t s = 0; s < kRates.size(); ++s) {
            const size_t rate = static_cast<size_t>(kRates[s]);
            const auto& ref = f.reference.samples[s];
            ASSERT_EQ(data[s].size(), 6 * rate) << s;
            EXPECT_EQ(reader.signals()[s].num_samples, static_cast<int64_t>(6 * rate));
            // At 8 Hz, samples 0 to 15 come from the first two records, 16 to 31 are zeros and 32
            // to 47 come from the last two. Each signal's gap scales with its own rate.
            EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + 2 * rate, data[s].begin())) << s;
            EXPECT_TRUE(all_zero(data[s], 2 * rate, 4 * rate)) << s;
            EXPECT_TRUE(std::equal(ref.begin() + 4 * rate, ref.end(), data[s].begin() + 4 * rate)) << s;
        }
        // Each pair is a start and a length, counted in samples at 64 Hz: the gap begins after 2 s
        // * 64 = 128 samples and lasts as many. There is one list for the file, not one for each
        // signal.
        EXPECT_EQ(reader.gap_spans(), (std::vector<std::pair<int64_t, int64_t>>{{128, 128}}));
    }

    // The recording knows where the zeros are, and the annotations keep their times.
    const EEGArray rec(gap.string());
    // The zeros count as samples: 384 in all, although the file holds only 256 for the 64 Hz
    // signal.
    EXPECT_EQ(rec.totalNumSamples, 6 * 64);
    ASSERT_EQ(rec.gap_spans.size(), 1u);
    EXPECT_EQ(rec.gap_spans[0].start_sample, 128);
    EXPECT_EQ(rec.gap_spans[0].length_samples, 128);
    ASSERT_EQ(rec.annotations.size(), 2u);
    EXPECT_DOUBLE_EQ(rec.annotations[1].onset_s, 3.0);

    // Contiguous, the same file reads as before: no warning, no gap.
    const EEGArray whole((f.dir / "good.edf").string());
    EXPECT_TRUE(whole.load_report.warnings.empty());
    EXPECT_TRUE(whole.gap_spans.empty());

    // Records that overlap or go backwards are refused with the reason, and add nothing.
    for (const auto& kept : {std::vector<size_t>{0, 2, 1, 3}, std::vector<size_t>{0, 1, 1, 2}}) {
        const fs::path bad = f.with_records(kept, "bad.edf");
        // Opened beside a readable file, the bad one does not make the constructor throw; it is
        // listed in the load report. The total below stays at the good file's 384 samples.
        const EEGArray beside(std::vector<std::string>{(f.dir / "good.edf").string(), bad.string()});
        ASSERT_EQ(beside.load_report.refused.size(), 1u);
        EXPECT_THAT(beside.load_report.refused[0].reason, HasSubstr("its records overlap or go backwards"));
        EXPECT_EQ(beside.totalNumSamples, 6 * 64);
    }
    // The recordings `rec` and `whole` still exist here, so the zero also shows that an EEGArray
    // keeps no EDFlib handle once it has loaded.
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}

TEST(RecordingReadings, VoltagesInOtherUnitsAreConvertedToMicrovolts)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 2;
    // One ramp rises and the other falls, so exchanged channels or shifted samples would not
    // compare equal.
    fixture_file.channels = {{"L1", 64, [](long long i) { return i * 3.7 - 1000; }},
                             {"L2", 64, [](long long i) { return 500 - i * 1.3; }}};
    write_edf(dir / "uv.edf", fixture_file);
    const std::string uv_bytes = read_file(dir / "uv.edf");
    // The reader returns values in the file's own unit, while the recording holds millivolts.
    // These values are therefore the base for every expected value below.
    const auto physical = EDFReader((dir / "uv.edf").string()).read_all();
    const EEGArray uv((dir / "uv.edf").string());
    // Microvolts stay bit for bit: physical value x 0.001.
    for (size_t i = 0; i < physical[0].size(); ++i)
        ASSERT_EQ(uv.held_channel(0)[i], physical[0][i] * 0.001) << i;
    EXPECT_TRUE(uv.load_report.warnings.empty());

    // Case and blanks do not change a voltage unit, so "MV" means millivolts here and not
    // megavolts. The micro sign is accepted both as the UTF-8 pair C2 B5 and as the single Latin-1
    // byte B5. The factor 0 is only a mark in this table and is never multiplied in.
    const struct {
        const char* dimension;  // as written in signal 0's field
        double factor;          // microvolts per unit; 0: not a voltage
    } cases[] = {
        {"V", 1e6},       {"mV", 1e3},  {"m V", 1e3},  {"MV", 1e3}, {"nV", 1e-3}, {"uV", 1},   {"UV", 1},
        {"\xC2\xB5V", 1}, {"\xB5V", 1}, {"\xB5 V", 1}, {"DegC", 0}, {"", 0},      {"mmHg", 0},
    };
    for (const auto& c : cases) {
        std::string bytes = uv_bytes;
        set_signal_field(bytes, kDimension, 8, 0, c.dimension);
        write_bytes(dir / "unit.edf", bytes);
        const EEGArray rec((dir / "unit.edf").string());
        // A signal that is not a voltage is kept with its numbers as if they were microvolts,
        // hence the factor 1.
        const double factor = c.factor == 0 ? 1.0 : c.factor;
        // The comparison is exact, so the order of the products matters: first to microvolts, then
        // to millivolts. In volts the first sample, about -1000, becomes -1e9 microvolts and then
        // -1e6 millivolts. Multiplying by a combined factor could round differently.
        for (size_t i = 0; i < physical[0].size(); ++i)
            ASSERT_EQ(rec.held_channel(0)[i],
                      factor == 1.0 ? physical[0][i] * 0.001 : physical[0][i] * factor * 0.001)
                << c.dimension << " " << i;
        // Only signal 0 had its unit changed, so the conversion must work signal by signal and
        // leave the second channel alone.
        EXPECT_TRUE(std::ranges::equal(rec.held_channel(1), uv.held_channel(1))) << c.dimension;
        const auto& w = rec.load_report.warnings;
        // Matching warnings are counted, not the whole list, so an unrelated warning would not
        // upset the result.
        const auto converted = std::count_if(w.begin(), w.end(), [](const std::string& x) {
            return x.find("converted to microvolts") != std::string::npos;
        });
        EXPECT_EQ(converted, c.factor != 1 && c.factor != 0 ? 1 : 0) << c.dimension;
        const auto not_voltage = std::count_if(w.begin(), w.end(), [](const std::string& x) {
            return x.rfind("Not a voltage: L1 (signal 0 \"L1\")", 0) == 0;
        });
        EXPECT_EQ(not_voltage, c.factor == 0 ? 1 : 0) << c.dimension;
    }

    // Both signals in volts: one warning for the file, naming each and the factor.
    std::string volts = uv_bytes;
    set_signal_field(volts, kDimension, 8, 0, "V");
    set_signal_field(volts, kDimension, 8, 1, "V");
    write_bytes(dir / "volts.edf", volts);
    const EEGArray rec((dir / "volts.edf").string());
    // Comparing the whole list rules out a second warning for the second signal. It also fixes the
    // factor's spelling as 1000000, not 1e+06.
    EXPECT_EQ(
        rec.load_report.warnings,
        std::vector<std::string>{(dir / "volts.edf").string() +
                                 ": physical values not in microvolts are converted to microvolts: "
                                 "signal(s) 0 \"L1\" (\"V\"), 1 \"L2\" (\"V\") multiplied by 1000000."});
}

TEST(RecordingReadings, LabelsAreReadAsUTF8OrLatin1)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 1;
    fixture_file.channels = {{"L1", 16, constant_signal(1)}, {"L2", 16, constant_signal(2)}};
    write_edf(dir / "a.edf", fixture_file);
    const std::string clean = read_file(dir / "a.edf");
    // The literals are split before the "f" because a hexadecimal escape takes every hex digit
    // that follows, and "\xE9f" would be one character too large. A lone E9 before "f" is not
    // valid UTF-8, so it is read as Latin-1, while C3 A9 is valid and is read as UTF-8. Both give
    // the same label.
    const struct {
        const char* written;
        const char* label;  // UTF-8
        const char* warning;
    } cases[] = {
        {"Fp1-R\xE9"
         "f",
         "Fp1-R\xC3\xA9"
         "f",
         "the label field of signal 0 holds bytes that are not printable ASCII (read as Latin-1)"},
        {"Fp1-R\xC3\xA9"
         "f",
         "Fp1-R\xC3\xA9"
         "f",
         "the label field of signal 0 holds bytes that are not printable ASCII (read as UTF-8)"},
        {"S\x01", "S?",
         "the label field of signal 0 holds bytes that are not printable ASCII (shown as \"?\")"},
        {"S\x85x", "S?x", "(shown as \"?\")"},  // a C1 control in Latin-1
    };
    for (const auto& c : cases) {
        std::string bytes = clean;
        set_signal_field(bytes, kLabel, 16, 0, c.written);
        write_bytes(dir / "label.edf", bytes);
        const EEGArray rec((dir / "label.edf").string());
        ASSERT_EQ(rec.channel_labels.size(), 2u);
        EXPECT_EQ(rec.channel_labels[0], c.label) << c.label;
        EXPECT_EQ(rec.channel_labels[1], "L2");
        // Each label gives one warning, even when its bytes are replaced by "?"; the file is still
        // loaded.
        ASSERT_EQ(rec.load_report.warnings.size(), 1u) << testing::PrintToString(rec.load_report.warnings);
        EXPECT_THAT(rec.load_report.warnings[0], HasSubstr(c.warning));
    }
}

TEST(RecordingReadings, TheStartClockIsTheHeadersWithTheSubSecondStart)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 2;
    fixture_file.channels = {{"L1", 16, constant_signal(1)}};
    // 3600 + 120 + 5 = 3725 s after midnight, which is 01:02:05. The fraction below is 2500000 *
    // 100 ns = 0.25 s.
    fixture_file.start_s = 3600 + 2 * 60 + 5;
    fixture_file.start_fraction_100ns = 2500000;
    write_edf(dir / "plus.edf", fixture_file);
    const EEGArray plus((dir / "plus.edf").string());
    ASSERT_TRUE(plus.start_clock.has_value());
    EXPECT_EQ(clock_text(*plus.start_clock), "2026-01-01 01:02:05.25");

    // The date field's two-digit year, and the EDF+ recording field's full one.
    fixture_file.start_fraction_100ns = 0;
    // Written again without the fraction, so the clock texts of the cases below end at whole
    // seconds.
    write_edf(dir / "plain.edf", fixture_file);
    const std::string plain = read_file(dir / "plain.edf");
    // Two-digit years from 85 on belong to the 1900s and those up to 84 to the 2000s. The
    // recording field's four-digit year overrides this only when it names the same day: 01.01.90
    // becomes 2090 with 01-JAN-2090 but stays 1990 with 02-JAN-2090.
    const struct {
        const char* date;
        const char* recording;  // the recording field; empty: as written
        const char* clock;      // empty: no start clock
    } cases[] = {
        {"01.01.26", "", "2026-01-01 01:02:05"},
        {"31.12.85", "", "1985-12-31 01:02:05"},
        {"31.12.84", "", "2084-12-31 01:02:05"},
        {"29.02.25", "", ""},  // no such day
        {"01.01.90", "Startdate 01-JAN-2090 X X X", "2090-01-01 01:02:05"},
        {"01.01.90", "Startdate 02-JAN-2090 X X X", "1990-01-01 01:02:05"},  // another day: not its year
    };
    for (const auto& c : cases) {
        std::string bytes = plain;
        set_header_field(bytes, 168, 8, c.date);
        if (*c.recording) set_header_field(bytes, 88, 80, c.recording);
        write_bytes(dir / "clock.edf", bytes);
        // A date that does not exist, such as 29 February 2025, does not prevent loading; the
        // recording just has no start clock.
        const EEGArray rec((dir / "clock.edf").string());
        EXPECT_EQ(rec.start_clock ? clock_text(*rec.start_clock) : "", c.clock)
            << c.date << " " << c.recording;
    }
}
