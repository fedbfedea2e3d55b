// Damaged copies of small valid files through the whole loader: each must load or be
// refused with its reason, never crash, hang or allocate what the file cannot fill.
// Deterministic: every damage is listed or drawn from a fixed seed.
#include <gtest/gtest.h>

#include <edflib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "recording/support/LowMemory.h"
#include "support/EDFFixture.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Room for the loader's buffers of these small files and EDFlib's own, far below what
// any header-sized allocation of the damaged values would take.
constexpr long long kHeadroomBytes = 64ll << 20;

struct Damage {
    std::string name;
    std::string bytes;
};

// Every field of the fixed header and of the signal headers: offset and width.
struct FieldAt {
    int offset, width;
};
std::vector<FieldAt> header_fields(const std::string& bytes)
{
    std::vector<FieldAt> out = {{0, 8},   {8, 80},   {88, 80}, {168, 8}, {176, 8},
                                {184, 8}, {192, 44}, {236, 8}, {244, 8}, {252, 4}};
    const int ns = std::stoi(bytes.substr(252, 4));
    const FieldAt per_signal[] = {{0, 16},  {16, 80}, {96, 8},   {104, 8}, {112, 8},
                                  {120, 8}, {128, 8}, {136, 80}, {216, 8}, {224, 32}};
    for (const FieldAt& f : per_signal)
        for (int i = 0; i < ns; ++i) out.push_back({256 + ns * f.offset + i * f.width, f.width});
    return out;
}

std::vector<Damage> damaged_copies(const std::string& tag, const std::string& good)
{
    std::vector<Damage> out;
    const int ns = std::stoi(good.substr(252, 4));
    const size_t header = 256 * (static_cast<size_t>(ns) + 1);

    // Cut at every byte of the header and at a spread of places in the data.
    for (size_t n = 0; n < good.size(); n += (n < header + 8 ? 1 : 37))
        out.push_back({tag + " cut at " + std::to_string(n), good.substr(0, n)});

    // Garbage and absurd numbers in every field.
    const std::string texts[] = {"",       "x",   "-1",  "0",          "1",           "1e308",    "-1e308",
                                 "1e-308", "nan", "inf", "99999999",   "-9999999",    "0.000001", "1.5e3",
                                 ".",      "+",   "--1", "2147483648", "\xff\xfe\x01"};
    for (const FieldAt& f : header_fields(good))
        for (const std::string& t : texts) {
            std::string b = good;
            set_header_field(b, f.offset, f.width, t);
            out.push_back({tag + " field at " + std::to_string(f.offset) + " = \"" + t + "\"", std::move(b)});
        }

    // Random bytes at random places, mostly in the header where they matter.
    std::mt19937 random(20240607u);
    for (int copy = 0; copy < 1500; ++copy) {
        std::string b = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < flips; ++k) {
            const size_t limit = (random() % 4 != 0) ? header : b.size();
            b[random() % limit] = static_cast<char>(random() % 256);
        }
        out.push_back({tag + " random copy " + std::to_string(copy), std::move(b)});
    }
    return out;
}

// The annotation signal (the last one) of every record, its bytes flipped, its marks
// moved and its onsets made absurd: the annotations are skipped, the samples still read.
std::vector<Damage> damaged_annotations(const std::string& tag, const std::string& good)
{
    std::vector<Damage> out;
    const int ns = std::stoi(good.substr(252, 4));
    const size_t header = 256 * (static_cast<size_t>(ns) + 1);
    const size_t records = std::stoul(good.substr(236, 8));
    const size_t record = (good.size() - header) / records;
    const size_t annotation_bytes = 2 * std::stoul(good.substr(256 + 216 * ns + (ns - 1) * 8, 8));
    const size_t at = record - annotation_bytes;  // within a record
    std::mt19937 random(20261218u);
    const char specials[] = {'\0', '\x14', '\x15', '+', '-', '.', '9', 'e', '\xe9'};
    for (int copy = 0; copy < 1500; ++copy) {
        std::string b = good;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < flips; ++k) {
            const size_t pos = header + (random() % records) * record + at + random() % annotation_bytes;
            b[pos] = random() % 2 ? specials[random() % sizeof specials] : static_cast<char>(random() % 256);
        }
        out.push_back({tag + " annotation copy " + std::to_string(copy), std::move(b)});
    }
    // Onsets far away: a gap of centuries must not be filled with zeros.
    for (const char* onset : {"+99999999999", "-5", "+0.0000001", "+1e9"}) {
        std::string b = good;
        std::string tal = std::string(onset) + "\x14\x14";
        tal.resize(annotation_bytes, '\0');
        b.replace(header + record + at, annotation_bytes, tal);
        out.push_back({tag + " onset of record 1 " + onset, std::move(b)});
    }
    return out;
}

// How the damaged copies fared, for the note on the damage run.
struct Outcomes {
    size_t loaded = 0, loaded_with_warnings = 0, refused = 0;
};

// "" when the load either built a sound recording or refused with a reason.
std::string check_load(const fs::path& p, const std::string& name, Outcomes& outcomes)
{
    LoadReport report;
    try {
        const EEGArray rec(p.string(), report);
        ++(report.warnings.empty() ? outcomes.loaded : outcomes.loaded_with_warnings);
        if ((rec.channel_count() == 0) ||
            rec.totalNumSamples != static_cast<int64_t>(rec.held_channel(0).size()))
            return name + ": loaded without a channel 0\n";
        if (!(rec.sampleRate >= 1e-3 && rec.sampleRate <= 1e6))
            return name + ": loaded at " + std::to_string(rec.sampleRate) + " Hz\n";
        for (const auto& channel : channels_of(rec))
            for (const double v : channel)
                // Finite, and its square summed over a long epoch finite too: no spectrum
                // of it overflows.
                if (!std::isfinite(v) || !(std::abs(v) < 1e150))
                    return name + ": loaded a sample that no spectrum can take\n";
    } catch (const std::runtime_error& e) {
        // The file is refused, with a reason for the user.
        if (report.refused.size() != 1 || report.refused[0].reason.empty())
            return name + ": refused without a reason (" + e.what() + ")\n";
        ++outcomes.refused;
    } catch (const std::exception& e) {
        return name + ": " + e.what() + "\n";
    }
    return "";
}

}  // namespace

TEST(EDFDamage, DamagedFilesLoadOrAreRefusedWithinLittleMemory)
{
    TempDir dir;
    EDFFileSpec plus;
    plus.records = 4;
    plus.channels = {{"L1", 32, [](long long i) { return std::sin(i * 0.3) * 900.0; }},
                     {"L2", 8, constant_signal(-40.0)},
                     {"R1", 1, constant_signal(7.0)}};
    write_edf(dir / "plus.edf", plus);
    const std::string plus_bytes = read_file(dir / "plus.edf");
    // EDFlib writes only EDF+: without the "EDF+C" mark the same bytes are plain EDF,
    // whose annotation signal is then an ordinary one.
    std::string plain_bytes = plus_bytes;
    set_header_field(plain_bytes, 192, 44, "");

    // Marked EDF+D, the same bytes go to the lenient reader, which places each record
    // by the onset in its annotation signal.
    std::string plus_d_bytes = plus_bytes;
    plus_d_bytes.replace(plus_d_bytes.find("EDF+C"), 5, "EDF+D");

    std::vector<Damage> damages = damaged_copies("EDF+", plus_bytes);
    for (auto& d : damaged_copies("EDF", plain_bytes)) damages.push_back(std::move(d));
    for (auto& d : damaged_copies("EDF+D", plus_d_bytes)) damages.push_back(std::move(d));
    for (auto& d : damaged_annotations("EDF+D", plus_d_bytes)) damages.push_back(std::move(d));
    for (auto& d : damaged_annotations("EDF+", plus_bytes)) damages.push_back(std::move(d));
    const fs::path shared = testpaths::shared_edf_dir() / "prerau_test.edf";
    if (fs::exists(shared)) damages.push_back({"prerau_test.edf", read_file(shared)});
    ASSERT_GT(damages.size(), 10000u);

    const fs::path copy = dir / "damaged.edf";
    const std::string failures = run_with_low_memory(
        [&] {
            std::string out;
            Outcomes outcomes;
            for (const auto& d : damages) {
                write_bytes(copy, d.bytes);
                out += check_load(copy, d.name, outcomes);
            }
            std::printf("%zu damaged copies: %zu loaded, %zu loaded with warnings, %zu refused\n",
                        damages.size(), outcomes.loaded, outcomes.loaded_with_warnings, outcomes.refused);
            std::fflush(stdout);
            if (edflib_get_number_of_open_files() != 0) out += "EDFlib still holds files open\n";
            return out;
        },
        kHeadroomBytes);
    EXPECT_EQ(failures, "");
}

// A scale that no amplifier records: a physical maximum of 1e308 (every value of the
// outputs inf), a range of 0 to 1e-300 (every power 0, -2000 dB on a non-zero signal).
// Each is refused with the bound, on every road of the loader.
TEST(EDFDamage, ScalesOutsideAnythingAnAmplifierRecordsAreRefusedWithTheBound)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 2;
    fixture_file.channels = {{"L1", 32, [](long long i) { return std::sin(i * 0.3) * 900.0; }}};
    write_edf(dir / "good.edf", fixture_file);
    const std::string good = read_file(dir / "good.edf");
    struct Case {
        std::string name, physical_min, physical_max;
    };
    const Case cases[] = {
        {"physical maximum 1e308", "-3200", "1e308"},
        {"physical minimum -1e308", "-1e308", "3200"},
        {"physical range 0 to 1e-300", "0", "1e-300"},
        {"physical range beyond a kilovolt", "-2e9", "2e9"},
    };
    for (const bool plus_d : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (plus_d ? " (EDF+D)" : ""));
            std::string bytes = good;
            if (plus_d) bytes.replace(bytes.find("EDF+C"), 5, "EDF+D");
            set_signal_field(bytes, 104, 8, 0, c.physical_min);
            set_signal_field(bytes, 112, 8, 0, c.physical_max);
            write_bytes(dir / "scaled.edf", bytes);
            LoadReport report;
            EXPECT_THROW(EEGArray((dir / "scaled.edf").string(), report), std::runtime_error);
            ASSERT_EQ(report.refused.size(), 1u);
            EXPECT_NE(report.refused[0].reason.find("outside anything an amplifier records"),
                      std::string::npos)
                << report.refused[0].reason;
            EXPECT_NE(report.refused[0].reason.find("+-1e9"), std::string::npos) << report.refused[0].reason;
        }
    }
}
