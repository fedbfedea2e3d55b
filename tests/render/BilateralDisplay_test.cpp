// The bilateral displays through the renderer: the DSA CSV and the trend table of a
// left/right pair whose alpha differs by a known 6 dB, and the artefact columns.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "render/TrendRequest.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
// Left alpha (10 Hz) 6 dB above the right's; theta (6 Hz) equal on both sides.
const double kGain = std::pow(10.0, 6.0 / 20.0);

// Two minutes at 256 Hz, in the channel order L1, L2, R1, R2. Both channels of a side are
// identical, so a side's mean and either of its channels give the same result.
std::unique_ptr<EEGArray> pair_recording()
{
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = 256;
    std::vector<double> left(256 * 120), right(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / 256;
        const double theta = 0.01 * std::sin(2 * std::numbers::pi * 6 * t);
        const double alpha = 0.01 * std::sin(2 * std::numbers::pi * 10 * t);
        // The gain acts on amplitude: 10^(6/20) is about 1.995, and 20 log10 of that is 6 dB.
        // Theta is left unscaled, as the control that must show no difference.
        left[i] = theta + kGain * alpha;
        right[i] = theta + alpha;
    }
    eeg->set_channels({left, left, right, right});
    eeg->totalNumSamples = static_cast<int64_t>(left.size());
    return eeg;
}

// Splits at every comma without regard to quotes, so it suits only tables whose fields hold no
// commas.
std::vector<std::vector<std::string>> rows_of(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
        // getline yields no field after a final comma, so "a,b," would give two fields; the empty
        // third is added here, which keeps blank last cells countable.
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// A missing name records a failure but does not stop the test; index 0 is returned so that the
// caller can still index a row that is not empty.
int column_of(const std::vector<std::string>& header, const std::string& name)
{
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// Sets up a renderer with the pair recording and a 60 s window, which is 24 columns at 2.5 s per
// epoch. The status is declared before the renderer that points to it, and so outlives it.
struct PairFixture {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    PairFixture()
    {
        renderer.broadcaster = &status;
        renderer.eegData = pair_recording();
        renderer.outputFileName = (dir / "out.csv").string();
        renderer.processingSettings.T_slow = 60;
    }
    std::string last() const { return status.messages.empty() ? "" : status.messages.back().first; }
    std::string output() const { return read_file(renderer.outputFileName); }
};
}  // namespace

TEST(BilateralDisplay, AsymmetryMatrixShowsTheSixDecibelsInTheirBandOnly)
{
    PairFixture f;
    f.renderer.displaySettings.mode = DisplayMode::asymmetry;
    submit_dsa_csv(f.renderer, {"2"});
    ASSERT_EQ(f.last(), "CSV Ouput Written");
    const auto rows = rows_of(f.output());
    // Epochs of 2.5 s give bins 0.4 Hz apart, so 0 to 40 Hz takes 101 rows. Both 6 Hz and 10 Hz
    // fall exactly on a bin, with 15 and 25 whole cycles per epoch.
    ASSERT_EQ(rows.size(), 102u);  // one header, 101 bins
    EXPECT_EQ(rows[0][0],
              "Left (mean of L1 and L2) - Right (mean of R1 and R2): Frequency (Hz) \\ Time (min)");
    for (const auto& row : rows) {
        if (row[0] != "10.0" && row[0] != "6.0") continue;
        ASSERT_EQ(row.size(), 25u);
        for (size_t c = 1; c < row.size(); ++c)
            EXPECT_NEAR(std::stod(row[c]), row[0] == "10.0" ? 6.0 : 0.0, 1e-6)
                << row[0] << " Hz, column " << c;
    }
}

TEST(BilateralDisplay, BilateralTableHoldsLeftThenRightEachUnderItsOwnHeader)
{
    PairFixture f;
    f.renderer.displaySettings.mode = DisplayMode::mirrored;
    // Only the left source is changed, so the headers below must name L2 alone on the left and
    // still the mean of both channels on the right.
    f.renderer.displaySettings.left = SideSource::second;
    submit_dsa_csv(f.renderer, {"2"});
    ASSERT_EQ(f.last(), "CSV Ouput Written");
    const std::string text = f.output();
    EXPECT_NE(text.back(), '\n');
    const auto rows = rows_of(text);
    // Two blocks of one header and 101 bins: the left fills rows 0 to 101 and the right starts at
    // row 102.
    ASSERT_EQ(rows.size(), 204u);
    EXPECT_EQ(rows[0][0], "Left (L2): Frequency (Hz) \\ Time (min)");
    EXPECT_EQ(rows[102][0], "Right (mean of R1 and R2): Frequency (Hz) \\ Time (min)");
    EXPECT_EQ(rows[1][0], "40.0");
    EXPECT_EQ(rows[101][0], "0.0");
    // The 10 Hz rows of both blocks: left 6 dB above right.
    EXPECT_NEAR(std::stod(rows[1 + 75][24]) - std::stod(rows[103 + 75][24]), 6.0, 1e-6);
}

TEST(BilateralDisplay, TrendTableHasBothSidesAndTheAsymmetryIndexPerBand)
{
    PairFixture f;
    f.renderer.displaySettings.mode = DisplayMode::bilateral;
    submit_trend_table(f.renderer, {});
    ASSERT_EQ(f.last(), "CSV Ouput Written");
    const auto rows = rows_of(f.output());
    // 120 s in epochs of 2.5 s gives 48 rows below the header.
    ASSERT_EQ(rows.size(), 49u);  // 48 epochs
    const auto& header = rows[0];
    // One leading column, 16 for each side and 5 asymmetry indices: 38 in all.
    ASSERT_EQ(header.size(), 1u + 2 * 16 + 5);
    const int left_alpha = column_of(header, "Left Alpha 8-12 Hz (dB)");
    const int right_alpha = column_of(header, "Right Alpha 8-12 Hz (dB)");
    const int alpha_index = column_of(header, "Alpha asymmetry (L-R)/(L+R)");
    const int theta_index = column_of(header, "Theta asymmetry (L-R)/(L+R)");
    // The returned index is not needed: the call itself fails the test when the column is absent.
    column_of(header, "Left SEF50 (Hz)");
    column_of(header, "Right BSR (%)");
    // The index is formed from power, so the gain is squared: about 3.98 against 1 gives 2.98 /
    // 4.98, near 0.6.
    const double g2 = kGain * kGain;
    for (size_t r = 1; r < rows.size(); ++r) {
        EXPECT_NEAR(std::stod(rows[r][left_alpha]) - std::stod(rows[r][right_alpha]), 6.0, 1e-6);
        EXPECT_NEAR(std::stod(rows[r][alpha_index]), (g2 - 1) / (g2 + 1), 1e-6);
        EXPECT_NEAR(std::stod(rows[r][theta_index]), 0.0, 1e-9);
    }
}

TEST(BilateralDisplay, TrendTableGivesArtefactColumnsAndMaskedEpochsHaveNoSpectralValues)
{
    PairFixture f;
    // A flat epoch on R2 (epoch 3) and a 300 uV sample on L1 (epoch 7).
    auto data = channels_of(*f.renderer.eegData);
    // An epoch is 2.5 s at 256 Hz, or 640 samples, so this clears samples 1920 to 2559 of R2. R1
    // stays intact, yet the whole right side must be marked.
    for (int i = 3 * 640; i < 4 * 640; ++i) data[3][static_cast<size_t>(i)] = 0;
    // Samples are in mV, so 0.3 is 300 uV. One sample inside epoch 7 is enough to mark it.
    data[0][7 * 640 + 5] = 0.3;
    f.renderer.eegData->set_channels(std::move(data));
    f.renderer.displaySettings.detect_artefacts = true;
    f.renderer.displaySettings.mask_artefacts = true;

    f.renderer.displaySettings.mode = DisplayMode::bilateral;
    submit_trend_table(f.renderer, {});
    ASSERT_EQ(f.last(), "CSV Ouput Written");
    auto rows = rows_of(f.output());
    const auto& h = rows[0];
    for (size_t r = 1; r < rows.size(); ++r) {
        // Row 0 is the header, so row r describes epoch r - 1.
        const int e = static_cast<int>(r) - 1;
        const auto& row = rows[r];
        EXPECT_EQ(row[column_of(h, "Left Amplitude")], e == 7 ? "1" : "0") << e;
        EXPECT_EQ(row[column_of(h, "Left Artefacts")], e == 7 ? "1" : "0") << e;
        EXPECT_EQ(row[column_of(h, "Right Flat")], e == 3 ? "1" : "0") << e;
        EXPECT_EQ(row[column_of(h, "Right Muscle")], "0") << e;
        // Masking blanks the spectral cells of the affected side only: epoch 7 on the left, epoch
        // 3 on the right. The asymmetry index needs both sides, so it is blank in both epochs.
        EXPECT_EQ(row[column_of(h, "Left SEF50 (Hz)")].empty(), e == 7) << e;
        EXPECT_EQ(row[column_of(h, "Right Total 0.5-40 Hz (dB)")].empty(), e == 3) << e;
        EXPECT_EQ(row[column_of(h, "Alpha asymmetry (L-R)/(L+R)")].empty(), e == 3 || e == 7) << e;
    }

    // The single display: the channel's own columns, unprefixed.
    f.renderer.displaySettings.mode = DisplayMode::single;
    // Channel numbers count from 0, so 3 is R2, the channel with the flat epoch.
    f.renderer.processingSettings.channel_number = 3;
    submit_trend_table(f.renderer, {});
    rows = rows_of(f.output());
    EXPECT_EQ(rows[0].back(), "Artefacts");
    // Row 4 is epoch 3, flagged and blanked; row 5 is the next epoch, which must have its value
    // again.
    EXPECT_EQ(rows[4][column_of(rows[0], "Flat")], "1");
    EXPECT_EQ(rows[4][column_of(rows[0], "SEF50 (Hz)")], "");
    EXPECT_NE(rows[5][column_of(rows[0], "SEF50 (Hz)")], "");
}
