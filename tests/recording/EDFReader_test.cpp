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
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// Overwrites field `field_offset` (in units of ns bytes, as laid out in the signal
// headers) of signal i with text padded to `width`.
void patch_signal_field(std::string& bytes, int field_offset, int width, int i, const std::string& text)
{
    const int ns = std::stoi(bytes.substr(252, 4));
    std::string padded = text;
    padded.resize(static_cast<size_t>(width), ' ');
    bytes.replace(static_cast<size_t>(256 + ns * field_offset + i * width), static_cast<size_t>(width), padded);
}
constexpr int kDigMinField = 120, kDigMaxField = 128;

std::vector<std::vector<double>> read_with(const fs::path& p, EDFReader::Decoding d)
{
    EDFReader r(p.string(), d);
    EXPECT_EQ(r.decoding(), d) << p;
    return r.read_all();
}

// Both decoders must give the same doubles, bit for bit.
void expect_same_bits(const fs::path& p)
{
    const auto blocks = read_with(p, EDFReader::Decoding::blocks);
    const auto edflib = read_with(p, EDFReader::Decoding::edflib);
    ASSERT_EQ(blocks.size(), edflib.size()) << p;
    for (size_t s = 0; s < blocks.size(); ++s) {
        ASSERT_EQ(blocks[s].size(), edflib[s].size()) << p << " signal " << s;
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
            for (int i = 0; i < 100; ++i) buf[i] = (s ? -1 : 1) * (r * 100 + i) * 7.3 - 1500.0;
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
    EXPECT_EQ(r.signals()[0].num_samples, 512);
    EXPECT_EQ(r.signals()[1].num_samples, 20);
    EXPECT_EQ(r.decoding(), EDFReader::Decoding::blocks);

    const auto data = r.read_all();
    ASSERT_EQ(data[0].size(), 512u);
    for (size_t i = 0; i < data[0].size(); ++i) ASSERT_EQ(data[0][i], static_cast<double>(i % 300) - 150.0) << i;
    EXPECT_EQ(data[1], std::vector<double>(20, -7.0));
}

// The block decoder reproduces EDFlib's conversion, including its clamping of
// digital values outside the header's range and 24-bit BDF samples.
TEST(EDFReader, BlockDecodingEqualsEDFlibBitForBit)
{
    TempDir dir;
    EDFFileSpec edf;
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
    EXPECT_DOUBLE_EQ(*std::max_element(clamped[0].begin(), clamped[0].end()), 3200.0);

    write_bdf(dir / "b.bdf");
    expect_same_bits(dir / "b.bdf");
    EXPECT_NEAR(read_with(dir / "b.bdf", EDFReader::Decoding::blocks)[1][150], -150 * 7.3 - 1500.0, 1e-3);

    expect_same_bits(testpaths::sample_file());
    const fs::path shared = testpaths::shared_edf_dir();
    for (const char* name : {"eeglab_test.edf", "edfio_short_psg.edf", "mne_test_reduced.edf",
                             "mne_test_edf_stim_channel.edf"})
        if (fs::exists(shared / name)) expect_same_bits(shared / name);
}

TEST(EDFReader, RefusesWhatIsNoRecording)
{
    TempDir dir;
    EDFFileSpec edf;
    edf.records = 6;
    edf.channels = {{"L1", 64, constant_signal(1.0)}, {"L2", 64, constant_signal(2.0)}};
    write_edf(dir / "good.edf", edf);
    const std::string good = slurp(dir / "good.edf");
    const int ns = std::stoi(good.substr(252, 4));
    const size_t header = 256 * (static_cast<size_t>(ns) + 1);

    fs::create_directory(dir / "folder.edf");
    spit(dir / "empty.edf", "");
    spit(dir / "text.edf", std::string(2000, 'x'));
    spit(dir / "half.edf", good.substr(0, header + (good.size() - header) / 2));
    spit(dir / "header_only.edf", good.substr(0, 300));
    std::string many = good;
    many.replace(236, 8, "99999999");  // records claimed far beyond the data
    spit(dir / "many_records.edf", many);
    std::string huge = good;
    patch_signal_field(huge, 216, 8, 0, "99999999");  // samples per record
    spit(dir / "huge_record.edf", huge);
    std::string discontinuous = good;
    discontinuous.replace(discontinuous.find("EDF+C"), 5, "EDF+D");
    spit(dir / "plus_d.edf", discontinuous);

    for (const char* name : {"missing.edf", "folder.edf", "empty.edf", "text.edf", "half.edf", "header_only.edf",
                             "many_records.edf", "huge_record.edf", "plus_d.edf"})
        EXPECT_THROW(EDFReader r((dir / name).string()), EDFReadError) << name;
    // Every refusal released its file.
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
    EXPECT_NEAR(EDFReader((dir / "good.edf").string()).read_all()[1].front(), 2.0, 0.1);
}

TEST(EDFReader, RefusesTheBrokenSharedFiles)
{
    const fs::path shared = testpaths::shared_edf_dir();
    if (!fs::exists(shared / "prerau_test.edf")) GTEST_SKIP() << "no shared EDF files";
    for (const char* name : {"eegmmidb_S001R04.edf", "edfReader_edfPlusD.edf", "prerau_test.edf",
                             "edfio_SC4001EC-Hypnogram.edf"})
        EXPECT_THROW(EDFReader r((shared / name).string()), EDFReadError) << name;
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
    for (int i = 0; i < 100; ++i) {
        {
            EDFReader r((dir / "a.edf").string());
            ASSERT_EQ(r.read_all()[0].size(), 64u) << i;
        }
        { EDFReader unread((dir / "a.edf").string()); }
        EXPECT_THROW(EDFReader r((dir / "junk.edf").string()), EDFReadError);
        // Opened by EDFlib, then refused here for having no signals.
        if (fs::exists(hypnogram)) {
            EXPECT_THROW(EDFReader r(hypnogram.string()), EDFReadError);
        }
    }
    EXPECT_EQ(edflib_get_number_of_open_files(), 0);
}
