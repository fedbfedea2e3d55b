#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "recording/support/LowMemory.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "support/HeldChannels.h"
#include "support/TestNoise.h"

namespace {

constexpr double kRate = 256;
constexpr int64_t kEpoch = 640;  // 2.5 s at 256 Hz

// A recording of `seconds` at `rate` with four channels of faint deterministic noise.
EEGArray noise_recording(double rate, int64_t num_samples, int channels = 4)
{
    EEGArray eeg;
    eeg.sampleRate = rate;
    LcgNoise random(12345);
    std::vector<std::vector<double>> data;
    for (int ch = 0; ch < channels; ++ch) {
        std::vector<double> x(static_cast<size_t>(num_samples));
        for (auto& v : x) v = 1e-3 * (random.unit() - 0.5);
        data.push_back(std::move(x));
    }
    eeg.set_channels(std::move(data));
    eeg.totalNumSamples = num_samples;
    return eeg;
}

// Adds a 1 mV sine of `hz` to epoch `epoch` (kEpoch samples) of a channel.
void add_tone(EEGArray& eeg, int64_t epoch, double hz, int channel = 0)
{
    edit_channel(eeg, static_cast<size_t>(channel), [&](std::vector<double>& x) {
        for (int64_t j = 0; j < kEpoch; ++j) {
            const int64_t s = epoch * kEpoch + j;
            x[static_cast<size_t>(s)] +=
                std::sin(2 * std::numbers::pi * hz * static_cast<double>(s) / eeg.sampleRate);
        }
    });
}

std::vector<double> column(const DSAMatrix& m, int c)
{
    std::vector<double> out;
    for (int r = 0; r < m.rows; ++r) out.push_back(m.at(r, c));
    return out;
}

// What the column of recording epoch `epoch` must hold: its dB, displayed bins, highest first.
std::vector<double> expected_column(const EEGArray& eeg, int64_t epoch, int rows, int channel = 0)
{
    const auto& x = eeg.held_channel(static_cast<size_t>(channel));
    const std::span<const double> samples(x.data() + epoch * kEpoch, static_cast<size_t>(kEpoch));
    const EpochSpectrum s = calc_epoch_spectrum(samples);
    std::vector<double> out;
    for (int k = rows - 1; k >= 0; --k) out.push_back(s.db[static_cast<size_t>(k + kEpoch / 2)]);
    return out;
}

int peak_row(const DSAMatrix& m, int c)
{
    const auto col = column(m, c);
    return static_cast<int>(std::max_element(col.begin(), col.end()) - col.begin());
}

}  // namespace

TEST(DSAFrame, WindowEndsWithTheLastEpochBeforeTheStartTime)
{
    EEGArray eeg = noise_recording(kRate, 400 * kEpoch);  // 1000 s
    add_tone(eeg, 0, 30);                                 // first recording epoch
    add_tone(eeg, 239, 20);                               // samples 152,960 to 153,599: ends exactly at 600 s
    add_tone(eeg, 240, 10);  // contains 600 s and 601 s: never shown by these windows

    const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 600);
    ASSERT_EQ(m.rows, 101);
    ASSERT_EQ(m.cols, 480);
    ASSERT_EQ(m.values.size(), 101u * 480u);
    EXPECT_DOUBLE_EQ(m.f_top, 40.0);
    EXPECT_DOUBLE_EQ(m.row_frequencies.front(), 40.0);
    EXPECT_EQ(m.row_frequencies.back(), 0.0);

    // Column c is recording epoch c - 240, values exactly those of the epoch spectrum.
    EXPECT_EQ(column(m, 479), expected_column(eeg, 239, 101));
    EXPECT_EQ(column(m, 240), expected_column(eeg, 0, 101));
    EXPECT_EQ(column(m, 300), expected_column(eeg, 60, 101));
    EXPECT_NEAR(m.row_frequencies[static_cast<size_t>(peak_row(m, 479))], 20.0, 1e-9);
    EXPECT_NEAR(m.row_frequencies[static_cast<size_t>(peak_row(m, 240))], 30.0, 1e-9);
    EXPECT_NEAR(m.at(peak_row(m, 479), 479), 20 * std::log10(320.0), 0.01);  // n/2 for a 1 mV sine
    for (int c = 0; c < 240; ++c) {                                          // lead-in
        const auto col = column(m, c);
        EXPECT_LT(*std::max_element(col.begin(), col.end()), -100) << c;
    }
    const int ten_hz_row = 101 - 1 - 25;
    for (int c = 240; c < 480; ++c) EXPECT_LT(m.at(ten_hz_row, c), 0) << c;

    // 601 s: floor(601 * 256 / 640) = 240 still, the same window.
    const DSAMatrix later = eeg.get_dsa_frame(2.5, 1200, 40, 601);
    EXPECT_EQ(later.values, m.values);
    // One epoch on, the 10 Hz epoch becomes the newest column.
    const DSAMatrix next = eeg.get_dsa_frame(2.5, 1200, 40, 602.5);
    EXPECT_NEAR(next.row_frequencies[static_cast<size_t>(peak_row(next, 479))], 10.0, 1e-9);
    EXPECT_EQ(column(next, 478), column(m, 479));
}

TEST(DSAFrame, StartTimesPastTheEndGiveTheWindowOfTheLastWholeEpoch)
{
    // 400 whole epochs plus 300 samples that are never analysed.
    EEGArray eeg = noise_recording(kRate, 400 * kEpoch + 300);
    edit_channel(eeg, 0, [](std::vector<double>& x) { std::fill(x.begin() + 400 * kEpoch, x.end(), 50.0); });
    add_tone(eeg, 399, 15);
    const double end_s = static_cast<double>(eeg.totalNumSamples) / kRate;

    const DSAMatrix at_end = eeg.get_dsa_frame(2.5, 1200, 40, end_s);
    EXPECT_EQ(column(at_end, 479), expected_column(eeg, 399, 101));
    EXPECT_EQ(column(at_end, 80), expected_column(eeg, 0, 101));  // 400 epochs in 480 columns
    EXPECT_LT(at_end.at(at_end.rows - 1, 79), -100);
    for (const double far : {end_s + 2.5, 1e7, 1e300, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(eeg.get_dsa_frame(2.5, 1200, 40, far).values, at_end.values) << far;
}

TEST(DSAFrame, LeadInLiesFarBelowAnyColourRange)
{
    const EEGArray eeg = noise_recording(kRate, 400 * kEpoch);
    const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 0);
    ASSERT_EQ(m.cols, 480);
    const double dc = 20 * std::log10(640e-10);  // about -143.9 dB
    for (int c = 0; c < m.cols; ++c) {
        ASSERT_NEAR(m.at(m.rows - 1, c), dc, 1e-9) << c;
        ASSERT_EQ(peak_row(m, c), m.rows - 1) << c;
    }
    EXPECT_LT(*std::max_element(m.values.begin(), m.values.end()), -100);
    // Anywhere inside the first epoch it is the same all-lead-in window.
    EXPECT_EQ(eeg.get_dsa_frame(2.5, 1200, 40, 2.49).values, m.values);
}

TEST(DSAFrame, SilentEpochReadsMinus2000Db)
{
    EEGArray eeg = noise_recording(kRate, 400 * kEpoch);
    edit_channel(eeg, 2, [](std::vector<double>& x) { std::fill_n(x.begin() + 239 * kEpoch, kEpoch, 0.0); });
    const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 600, 2);
    for (int r = 0; r < m.rows; ++r) EXPECT_DOUBLE_EQ(m.at(r, 479), -2000.0) << r;
    EXPECT_GT(m.at(m.rows - 1, 478), -100);  // the epoch before is ordinary noise
}

TEST(DSAFrame, ChannelNumberSelectsTheChannel)
{
    EEGArray eeg = noise_recording(kRate, 400 * kEpoch);
    add_tone(eeg, 239, 12, 3);
    const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 600, 3);
    EXPECT_EQ(column(m, 479), expected_column(eeg, 239, 101, 3));
    EXPECT_NEAR(m.row_frequencies[static_cast<size_t>(peak_row(m, 479))], 12.0, 1e-9);
    EXPECT_NE(eeg.get_dsa_frame(2.5, 1200, 40, 600, 0).values, m.values);
}

TEST(DSAFrame, OtherWindowsAndRates)
{
    {
        SCOPED_TRACE("T_slow 1000 s, T_fast 3 s at 256 Hz");
        const EEGArray eeg = noise_recording(kRate, 256 * 1200);
        const DSAMatrix m = eeg.get_dsa_frame(3, 1000, 40, 1100);
        EXPECT_EQ(m.cols, 333);
        EXPECT_EQ(m.rows, 121);
        EXPECT_DOUBLE_EQ(m.f_top, 40.0);
        EXPECT_NEAR(m.row_frequencies[119], 1.0 / 3.0, 1e-15);
    }
    {
        SCOPED_TRACE("10 Hz tone at 64 Hz");
        EEGArray eeg = noise_recording(64, 160 * 100);
        edit_channel(eeg, 0, [](std::vector<double>& x) {
            for (int64_t s = 99 * 160; s < 100 * 160; ++s)
                x[static_cast<size_t>(s)] +=
                    std::sin(2 * std::numbers::pi * 10 * static_cast<double>(s) / 64);
        });
        const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 250);
        EXPECT_EQ(m.rows, 80);
        EXPECT_DOUBLE_EQ(m.f_top, 31.6);
        EXPECT_DOUBLE_EQ(m.row_frequencies.front(), 31.6);
        EXPECT_NEAR(m.row_frequencies[static_cast<size_t>(peak_row(m, m.cols - 1))], 10.0, 0.2);
    }
    {
        SCOPED_TRACE("178.2 Hz: rows are multiples of df, not of 1 / T_fast");
        const EEGArray eeg = noise_recording(178.2, 445 * 300);
        const DSAMatrix m = eeg.get_dsa_frame(2.5, 1200, 40, 500);
        const EpochGrid grid = EpochGrid::make(178.2, 2.5, 40);
        ASSERT_EQ(m.rows, 100);
        for (int r = 0; r < m.rows; ++r)
            EXPECT_EQ(m.row_frequencies[static_cast<size_t>(r)], static_cast<double>(99 - r) * grid.df) << r;
        EXPECT_NEAR(m.f_top, 39.64, 0.005);
    }
}

TEST(DSAFrame, RefusesWhatCannotFormAWindow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EEGArray eeg = noise_recording(kRate, 400 * kEpoch);

    for (const double start : {-0.001, -600.0, nan}) {
        try {
            eeg.get_dsa_frame(2.5, 1200, 40, start);
            ADD_FAILURE() << "no error for start " << start;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Requested start time predates the start of the file.");
        }
    }
    const struct {
        const char* what;
        double T_fast, T_slow;
        int channel;
    } bad[] = {
        {"channel -1", 2.5, 1200, -1},
        {"channel 4 of 4", 2.5, 1200, 4},
        {"under one sample per epoch", 0.003, 1200, 0},
        {"T_fast 0", 0, 1200, 0},
        {"T_fast not a number", nan, 1200, 0},
        {"T_slow shorter than T_fast", 2.5, 2.0, 0},
        {"T_slow not a number", 2.5, nan, 0},
    };
    for (const auto& b : bad)
        EXPECT_THROW(eeg.get_dsa_frame(b.T_fast, b.T_slow, 40, 600, b.channel), std::runtime_error) << b.what;
    EXPECT_THROW(EEGArray().get_dsa_frame(2.5, 1200, 40, 0), std::runtime_error);  // nothing loaded

    // A selected channel shorter than channel 0: windows inside it work, one that
    // would need samples past its end is refused instead of reading out of range.
    edit_channel(eeg, 1, [](std::vector<double>& x) { x.resize(200 * kEpoch + 17); });
    EXPECT_NO_THROW(eeg.get_dsa_frame(2.5, 1200, 40, 500, 1));  // epochs up to 199
    EXPECT_THROW(eeg.get_dsa_frame(2.5, 1200, 40, 502.5, 1), std::runtime_error);
    EXPECT_THROW(eeg.get_dsa_frame(2.5, 1200, 40, 1e6, 1), std::runtime_error);
}

// Windows whose epoch or matrix the recording cannot fill are refused before anything
// is sized by them: run with little memory to spare, an allocation of epoch size (a
// T_fast of 10^6 s at 256 Hz is 2.56e8 samples, 2 GB per buffer) would fail with
// std::bad_alloc instead of the error the user must see.
TEST(DSAFrame, RefusesEpochsAndWindowsTheRecordingCannotFillBeforeAllocating)
{
    const EEGArray eeg = noise_recording(kRate, 60 * 256);  // one minute
    const auto expect_refused = [&](double T_fast, double T_slow, const std::string& words) -> std::string {
        try {
            eeg.get_dsa_frame(T_fast, T_slow, 40, 1200);
        } catch (const std::runtime_error& e) {
            if (std::string(e.what()).find(words) == std::string::npos)
                return "T_fast " + std::to_string(T_fast) + ": " + e.what() + "\n";
            return "";
        }
        return "T_fast " + std::to_string(T_fast) + ", T_slow " + std::to_string(T_slow) + ": no error\n";
    };
    const std::string failures = run_with_low_memory(
        [&] {
            std::string out;
            out += expect_refused(1e6, 1.2e6, "is longer than channel 0");
            out += expect_refused(60.1, 1200, "is longer than channel 0");  // 15385 of 15360 samples
            out += expect_refused(2.5, 1e9, "far more than the 15360 samples");
            // The usual window over a short file is mostly lead-in, and is fine.
            const DSAMatrix usual = eeg.get_dsa_frame(2.5, 1200, 40, 1200);
            if (usual.cols != 480 || usual.rows != 101) out += "the default window changed shape\n";
            const DSAMatrix whole = eeg.get_dsa_frame(60, 120, 40, 60);  // one epoch of all samples
            if (whole.cols != 2) out += "an epoch of the whole channel was refused\n";
            return out;
        },
        int64_t{96} << 20);
    EXPECT_EQ(failures, "");
}
