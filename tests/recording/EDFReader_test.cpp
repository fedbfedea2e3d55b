/*
 * Writes small EDF and BDF+ files into a temporary folder, opens them with EDFReader, and checks
 * the values it returns and the reasons it gives when it refuses. Many bad inputs are copies of
 * one valid file's bytes with a header field or the length changed, so a refusal can be traced to
 * that change. Other tests compare the block decoder with EDFlib's own conversion, and check that
 * files are released. EDFlib counts open files for the whole process, so a check for zero needs
 * every earlier reader to be gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording/EDFReader.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Bytes of the whole file, and a way to put them back changed.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void spit(const fs::path& p, const std::string& bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // reader may open the file right after the call.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// Overwrites field `field_offset` (in units of ns bytes, as laid out in the signal
// headers) of signal i with text padded to `width`.
void patch_signal_field(std::string& bytes, int field_offset, int width, int i, const std::string& text)
{
    // The signal count decides where each field starts, because the header stores one field for
    // all signals before the next field. It includes the annotation signal. With 4 signals, signal
    // 0's digital minimum is at 256 + 4 * 120 = 736 and its digital maximum at 768.
    const int ns = std::stoi(bytes.substr(252, 4));
    std::string padded = text;
    // Pads short text and cuts long text, so the replacement has exactly the field's width and
    // nothing behind it moves.
    padded.resize(static_cast<size_t>(width), ' ');
    bytes.replace(static_cast<size_t>(256 + ns * field_offset + i * width), static_cast<size_t>(width),
                  padded);
}
// Widths of the fields in front, per signal: label 16, transducer 80, unit 8, and physical minimum
// and maximum 8 each make 120.
constexpr int kDigMinField = 120, kDigMaxField = 128;

std::vector<std::vector<double>> read_with(const fs::path& p, EDFReader::Decoding d)
{
    EDFReader r(p.string(), d);
    // Guards the comparison: if the reader used another decoder than the one asked for,
    // expect_same_bits could compare a decoder with itself.
    EXPECT_EQ(r.decoding(), d) << p;
    return r.read_all();
}

// Both decoders must give the same doubles, bit for bit.
void expect_same_bits(const fs::path& p)
{
    // The two reads must not overlap, since EDFlib refuses a file that is already open. Each
    // reader is destroyed when read_with returns, before the next one opens the same path.
    const auto blocks = read_with(p, EDFReader::Decoding::blocks);
    const auto edflib = read_with(p, EDFReader::Decoding::edflib);
    ASSERT_EQ(blocks.size(), edflib.size()) << p;
    for (size_t s = 0; s < blocks.size(); ++s) {
        ASSERT_EQ(blocks[s].size(), edflib[s].size()) << p << " signal " << s;
        // Compares bytes, not numbers: == would let 0.0 pass for -0.0, and would fail on two
        // identical NaNs.
        EXPECT_EQ(std::memcmp(blocks[s].data(), edflib[s].data(), blocks[s].size() * sizeof(double)), 0)
            << p << " signal " << s;
    }
}

// A small BDF+ file (24-bit samples), written with EDFlib.
void write_bdf(const fs::path& p)
{
    const int h = edfopen_file_writeonly(p.c_str(), EDFLIB_FILETYPE_BDFPLUS, 2);
    ASSERT_GE(h, 0);
    for (int s = 0; s < 2; ++s) {
        // EDFlib takes this as samples per data record, and a record lasts 1 s unless set
        // otherwise, so the buffer below holds 100 samples.
        edf_set_samplefrequency(h, s, 100);
        edf_set_physical_maximum(h, s, 4000.0);
        edf_set_physical_minimum(h, s, -4000.0);
        edf_set_digital_maximum(h, s, 8388607);
        edf_set_digital_minimum(h, s, -8388608);
        edf_set_label(h, s, s == 0 ? "Fp1" : "Fp2");
    }
    std::vector<double> buf(100);
    for (int r = 0; r < 5; ++r)
        for (int s = 0; s < 2; ++s) {
            // A ramp that runs on across records, mirrored for signal 1. Signal 1 passes its
            // physical minimum of -4000 from sample 343 on (-343 * 7.3 - 1500 = -4003.9), so a
            // check against the formula must use an earlier sample.
            for (int i = 0; i < 100; ++i) buf[i] = (s ? -1 : 1) * (r * 100 + i) * 7.3 - 1500.0;
            // Each call stores one signal's part of the current record, and EDFlib expects the
            // signals in turn. The signal loop must therefore stay inside the record loop.
            ASSERT_EQ(edfwrite_physical_samples(h, buf.data()), 0);
        }
    edfclose_file(h);
}

}  // namespace

TEST(EDFReader, GivesLabelsRatesAndPhysicalValues)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.physical_min = -32768;  // one microvolt per digital step: values stay exact
    edf.physical_max = 32767;
    edf.records = 4;
    edf.record_duration_s = 0.5;
    edf.channels = {{"L1", 128, [](long long i) { return static_cast<double>(i % 300) - 150.0; }},
                    {"Resp", 5, constant_signal(-7.0)}};
    write_edf(dir / "a.edf", edf);

    EDFReader r((dir / "a.edf").string());
    ASSERT_EQ(r.signals().size(), 2u);  // the annotation signal of EDF+ is hidden
    EXPECT_EQ(r.signals()[0].label, "L1");
    EXPECT_EQ(r.signals()[1].label, "Resp");
    EXPECT_DOUBLE_EQ(r.signals()[0].sample_rate_hz, 256.0);  // 128 per 0.5 s record
    EXPECT_DOUBLE_EQ(r.signals()[1].sample_rate_hz, 10.0);
    // 4 records of 128 samples; the 5 samples per record of the second signal make 20.
    EXPECT_EQ(r.signals()[0].num_samples, 512);
    EXPECT_EQ(r.signals()[1].num_samples, 20);
    // The constructor without a decoding argument selects the block decoder.
    EXPECT_EQ(r.decoding(), EDFReader::Decoding::blocks);

    const auto data = r.read_all();
    ASSERT_EQ(data[0].size(), 512u);
    for (size_t i = 0; i < data[0].size(); ++i)
        ASSERT_EQ(data[0][i], static_cast<double>(i % 300) - 150.0) << i;
    EXPECT_EQ(data[1], std::vector<double>(20, -7.0));
}

// The block decoder reproduces EDFlib's conversion, including its clamping of
// digital values outside the header's range and 24-bit BDF samples.
TEST(EDFReader, BlockDecodingEqualsEDFlibBitForBit)
{
    TempDir dir;
    EDFFileSpec edf;
    // The channels differ in samples per record (300, 7 and 64), so a decoder that mixed up the
    // offsets of signals inside a record would give different values.
    edf.records = 3;
    edf.record_duration_s = 2.0;
    edf.channels = {{"A", 300, [](long long i) { return std::sin(i * 0.05) * 2500.0 + 13.7; }},
                    {"B", 7, [](long long i) { return i * 11.1 - 100.0; }},
                    {"C", 64, constant_signal(-3199.0)}};
    write_edf(dir / "plain.edf", edf);
    expect_same_bits(dir / "plain.edf");

    // Narrow signal 0's digital range after writing: most stored values now lie outside.
    std::string bytes = slurp(dir / "plain.edf");
    patch_signal_field(bytes, kDigMinField, 8, 0, "-1000");
    patch_signal_field(bytes, kDigMaxField, 8, 0, "1000");
    spit(dir / "clamped.edf", bytes);
    expect_same_bits(dir / "clamped.edf");
    const auto clamped = read_with(dir / "clamped.edf", EDFReader::Decoding::blocks);
    // The header now maps digital 1000 to the physical maximum of 3200. The sine peaks far above
    // digital 1000, so its largest decoded value must be that limit.
    EXPECT_DOUBLE_EQ(*std::max_element(clamped[0].begin(), clamped[0].end()), 3200.0);

    write_bdf(dir / "b.bdf");
    expect_same_bits(dir / "b.bdf");
    // Sample 150 is the 51st of the second record: -2595 by the ramp's formula. A 24-bit step over
    // 8000 units is about 0.0005, so storing it loses less than the tolerance.
    EXPECT_NEAR(read_with(dir / "b.bdf", EDFReader::Decoding::blocks)[1][150], -150 * 7.3 - 1500.0, 1e-3);

    expect_same_bits(testpaths::sample_file());
    const fs::path shared = testpaths::shared_edf_dir();
    for (const char* name :
         {"eeglab_test.edf", "edfio_short_psg.edf", "mne_test_reduced.edf", "mne_test_edf_stim_channel.edf"})
        if (fs::exists(shared / name)) expect_same_bits(shared / name);
}

// The reason each refusal gives: the reason()s are what the user reads on the console.
static std::string reason_of(const fs::path& p)
{
    // Only EDFReadError is caught, so another exception type fails the test. The handler also
    // checks that what() is the path, a colon and the reason.
    try {
        EDFReader r(p.string());
    } catch (const EDFReadError& e) {
        EXPECT_EQ(std::string(e.what()), p.string() + ": " + e.reason());
        return e.reason();
    }
    return "(accepted)";
}

TEST(EDFReader, RefusesWhatIsNoRecordingAndSaysWhy)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 6;
    edf.channels = {{"L1", 64, constant_signal(1.0)}, {"L2", 64, constant_signal(2.0)}};
    write_edf(dir / "good.edf", edf);
    const std::string good = slurp(dir / "good.edf");
    const int ns = std::stoi(good.substr(252, 4));
    // A 256-byte main header plus 256 bytes per signal. The two channels and the annotation signal
    // give 256 * 4 = 1024, the size quoted in the expected messages.
    const size_t header = 256 * (static_cast<size_t>(ns) + 1);
    // Changes one main-header field in a fresh copy: 184 is the header size, 236 the number of
    // records, 244 the record duration and 252 the number of signals.
    const auto patched = [&](int offset, int width, const std::string& text) {
        std::string b = good;
        set_header_field(b, offset, width, text);
        return b;
    };
    // The same for signal 0, with offsets as in patch_signal_field: 104 and 112 are the physical
    // limits, 128 the digital maximum, 216 the samples per record.
    const auto signal_patched = [&](int field, int width, const std::string& text) {
        std::string b = good;
        set_signal_field(b, field, width, 0, text);
        return b;
    };

    fs::create_directory(dir / "folder.edf");
    // Expected texts are substrings. "huge_record" counts 2 bytes for each of 99999999 + 64
    // samples plus 114 bytes of annotations: 200000240. "cut_records" drops one of the six records
    // and 10 bytes more, so the data end inside the fifth. "longer" appends the data a second time
    // while the header still claims six records. "digital_order" makes both digital limits -32768,
    // so equal limits are refused too.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"text", std::string(2000, 'x'), "not an EDF file"},
        {"header_only", good.substr(0, 300), "the file ends inside the signal headers (300 of 1024 bytes)"},
        {"half", good.substr(0, header + (good.size() - header) / 2),
         "the data are shorter than the header claims"},
        {"many_records", patched(236, 8, "99999999"),
         "the data are shorter than the header claims: 99999999 data"},
        {"huge_record", signal_patched(216, 8, "99999999"),
         "the file holds no whole 200000240-byte data record"},
        {"longer", good + good.substr(header), "the file is longer than its header claims"},
        {"records", patched(236, 8, "-2"), "the number of data records field \"-2\""},
        {"cut_records", good.substr(0, good.size() - (good.size() - header) / 6 - 10),
         "the data are shorter than the header claims"},
        {"signal_count", patched(252, 4, "x"), "the number of signals field \"x\" is not a whole number"},
        {"header_size", patched(184, 8, "1000"), "the header size field \"1000\" is not 1024"},
        {"duration_text", patched(244, 8, "one"), "the data record duration field \"one\" is not a number"},
        {"physical_text", signal_patched(104, 8, "8e+003.5"),
         "signal 0 (\"L1\"): the physical minimum field"},
        {"physical_equal", signal_patched(112, 8, "-3200"),
         "the physical minimum and maximum are equal (-3200)"},
        {"digital_order", signal_patched(128, 8, "-32768"), "the digital minimum -32768 is not below"},
        {"digital_range", signal_patched(128, 8, "40000"),
         "the digital maximum field \"40000\" is not a whole"},
        {"samples_blank", signal_patched(216, 8, ""),
         "samples per data record field \"\" is not a whole number"},
    };
    for (const auto& c : cases) {
        spit(dir / (std::string(c.name) + ".edf"), c.bytes);
        EXPECT_THAT(reason_of(dir / (std::string(c.name) + ".edf")), testing::HasSubstr(c.reason)) << c.name;
    }
    EXPECT_EQ(reason_of(dir / "folder.edf"), "a folder, not a file");
    EXPECT_EQ(reason_of(dir / "missing.edf"), "not a regular file");
    // Every refusal released its file.
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
    // A valid file still opens after all the refusals. The tolerance covers rounding to a digital
    // step, about 0.098 for a range of -3200 to 3200 over 65535 steps.
    EXPECT_NEAR(EDFReader((dir / "good.edf").string()).read_all()[1].front(), 2.0, 0.1);
}

// Values that EDFlib accepts but that no recording can have: each would size what the
// outputs allocate (a rate of 6.4e7 Hz asks the DSA for gigabytes) or give samples that
// are no numbers, so they are refused while only the header has been read.
TEST(EDFReader, RefusesHeaderValuesNoRecordingCanHave)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 6;
    edf.channels = {{"L1", 64, constant_signal(1.0)}, {"L2", 1, constant_signal(2.0)}};
    write_edf(dir / "good.edf", edf);
    const std::string good = slurp(dir / "good.edf");
    // The duration does not affect the file's size, so the length checks still pass and only the
    // duration or the rates made from it can cause a refusal.
    const auto duration = [&](const std::string& text) {
        std::string b = good;
        set_header_field(b, 244, 8, text);
        return b;
    };
    // Both limits are finite doubles, but their difference of 2e308 overflows to infinity.
    std::string infinite_scale = good;
    set_signal_field(infinite_scale, 104, 8, 0, "-1e308");
    set_signal_field(infinite_scale, 112, 8, 0, "1e308");
    // The cases sit close to the limits. 64 samples in 0.00006 s make about 1.07e6 Hz, above the
    // 1e6 allowed, while 0.0001 s gives an accepted 640000 Hz. L2 has one sample per record, so
    // 1000 s gives exactly 0.001 Hz and 1001 s falls below it. "1.5e3" would be an allowed 1500 s;
    // it is refused because EDFlib reads another number from it.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"rate_6.4e7", duration("0.000001"),
         "signal 0 (\"L1\"): 64 samples per data record of 1e-06 s make 6.4e+07 Hz"},
        {"rate_1.07e6", duration("0.00006"), "not a rate a recording can have (0.001 Hz to 1e+06 Hz)"},
        {"rate_640k", duration("0.0001"), ""},
        {"duration_1e308", duration("1e308"),
         "the data record duration of 1e308 s is not one a recording can have"},
        {"duration_2_days", duration("172800"), "(above 0 s, at most 86400 s)"},
        {"duration_exponent", duration("1.5e3"), "\"1.5e3\" is misread by EDFlib as 2.033 s"},
        {"duration_1000", duration("1000"), ""},  // 1 sample per 1000 s: the lowest rate taken
        {"rate_below", duration("1001"),
         "signal 1 (\"L2\"): 1 samples per data record of 1001 s make 0.000999"},
        {"duration_0", duration("0"), "the data record duration of 0 s is not one a recording can have"},
        {"infinite_scale", infinite_scale,
         "signal 0 (\"L1\"): the physical range -1e+308 to 1e+308 over the digital range -32768 to 32767 "
         "gives no "
         "finite scale"},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / (std::string(c.name) + ".edf");
        spit(p, c.bytes);
        if (*c.reason == '\0')
            EXPECT_EQ(reason_of(p), "(accepted)") << c.name;
        else
            EXPECT_THAT(reason_of(p), testing::HasSubstr(c.reason)) << c.name;
    }
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);

    // Real files that look odd: 1 Hz signals beside 100 Hz in 30 s records, and ten
    // rates from 1 to 512 Hz in one file.
    const fs::path shared = testpaths::shared_edf_dir();
    // The shared files are optional. The generated cases have already been checked here, so the
    // test ends instead of being reported as skipped.
    if (!fs::exists(shared / "edfio_short_psg.edf")) return;
    EXPECT_DOUBLE_EQ(EDFReader((shared / "edfio_short_psg.edf").string()).signals()[3].sample_rate_hz, 1.0);
    EXPECT_DOUBLE_EQ(EDFReader((shared / "mne_test_reduced.edf").string()).signals()[0].sample_rate_hz, 1.0);
}

TEST(EDFReader, RefusesTheBrokenSharedFilesAndSaysWhy)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "prerau_test.edf")) GTEST_SKIP() << "no shared EDF files";
    const std::pair<const char*, const char*> cases[] = {
        {"prerau_test.edf", "signal 0 (\"C1\"): the physical maximum field \"8e+003.5\" is not a number"},
        {"edfio_SC4001EC-Hypnogram.edf", "no ordinary signal (the file holds only annotations)"},
    };
    for (const auto& [name, reason] : cases)
        EXPECT_THAT(reason_of(shared / name), testing::HasSubstr(reason)) << name;
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}

// EDFlib refuses a second handle on a file that is open: each reader must release its
// file when it goes, whether it read the data, failed or was refused.
TEST(EDFReader, ReleasesItsFileOnEveryPath)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 2;
    edf.channels = {{"L1", 32, constant_signal(5.0)}};
    write_edf(dir / "a.edf", edf);
    spit(dir / "junk.edf", std::string(600, '0'));
    const fs::path hypnogram = testpaths::shared_edf_dir() / "edfio_SC4001EC-Hypnogram.edf";
    // Repetition exposes a leak: a handle left open by one pass would make the next open of the
    // same path fail, and would show in the final count.
    for (int i = 0; i < 100; ++i) {
        {
            EDFReader r((dir / "a.edf").string());
            ASSERT_EQ(r.read_all()[0].size(), 64u) << i;
        }
        {
            // Never reads a sample, so the file must be released by the destructor and not by
            // read_all.
            EDFReader unread((dir / "a.edf").string());
        }
        EXPECT_THROW(EDFReader r((dir / "junk.edf").string()), EDFReadError);
        // Opened by EDFlib, then refused here for having no signals.
        if (fs::exists(hypnogram)) {
            EXPECT_THROW(EDFReader r(hypnogram.string()), EDFReadError);
        }
    }
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}
