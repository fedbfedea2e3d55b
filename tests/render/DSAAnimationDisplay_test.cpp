// The animation of the bilateral displays: each side's DSA, SEF and spectrum per frame,
// the artefact flags of the columns and masked columns as no data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "render/DSADisplay.h"
#include "spectral/ArtefactDetector.h"
#include "support/TestFiles.h"

namespace {
constexpr int kRate = 256;
constexpr int kEpoch = 640;
const double kGain = std::pow(10.0, 6.0 / 20.0);  // the left's 10 Hz is 6 dB above the right's

// Two minutes; L1 = L2 = kGain x R1 = kGain x R2 at 10 Hz, plus 20 Hz equal on all.
// Epoch 30 of L1 holds one 300 uV sample; epoch 35 of L1 alternates at the Nyquist
// frequency (+-50 uV), no artefact though all its power lies in the top bin.
std::unique_ptr<EEGArray> pair_recording()
{
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = kRate;
    std::vector<double> left(2 * 60 * kRate), right(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double alpha = 0.01 * std::sin(2 * std::numbers::pi * 10 * t);
        const double beta = 0.004 * std::sin(2 * std::numbers::pi * 20 * t);
        left[i] = kGain * alpha + beta;
        right[i] = alpha + beta;
    }
    std::vector<double> first = left;
    first[30 * kEpoch + 100] = 0.3;
    for (int i = 0; i < kEpoch; ++i) first[35 * kEpoch + i] = i % 2 ? -0.05 : 0.05;
    eeg->set_channels({first, left, right, right});
    eeg->totalNumSamples = static_cast<int64_t>(left.size());
    return eeg;
}

class LastFramePlayer : public AnimationPlayer {
public:
    DSAAnimationFigure* figure = nullptr;
    int64_t frames = 0;
    void play(Animation& animation, double) override
    {
        figure = dynamic_cast<DSAAnimationFigure*>(animation.figure);
        for (int64_t i = 0; i < animation.total_frames; ++i) animation.frame_step(i);
        frames = animation.total_frames;
        snapshot = figure->data();
        rows = figure->data().spectrogram.rows;
        two_panels = figure->right_spectrogram_panel() != nullptr;
        strip = figure->spectrogram_panel()->strip_rect() != nullptr;
    }
    DSAAnimationData snapshot;
    int rows = 0;
    bool two_panels = false, strip = false;
};

struct PairRun {
    RecordingBroadcaster status;
    DSADisplay renderer;
    LastFramePlayer player;
    PairRun()
    {
        renderer.eegData = pair_recording();
        renderer.broadcaster = &status;
        renderer.set_animation_player(&player);
        renderer.graphicsSettings.renderSettings.dpi = 40;
        renderer.processingSettings.T_slow = 60;  // 24 columns
        renderer.do_plot_spectral_edge_on_spectrogram = true;
        renderer.do_spectral_edge_frequency = true;
        renderer.graphicsSettings.frequencyDomainParameters.do_frequency_domain_plot = true;
    }
    // Row of bin k (0.4 Hz apart) in the newest column c_back columns before the last.
    double cell(const DSAMatrix& m, int k, int c_back = 0) const
    {
        return m.at(m.rows - 1 - k, m.cols - 1 - c_back);
    }
};
}  // namespace

TEST(DSAAnimationDisplay, BilateralShowsBothSidesAndAsymmetryTheirDifference)
{
    PairRun run;
    run.renderer.displaySettings.mode = DisplayMode::mirrored;
    run.renderer.create_dsa_animation(1, nullptr);  // epochs 24 .. 46 shown
    ASSERT_EQ(run.player.frames, 47 - 24);
    EXPECT_TRUE(run.player.two_panels);
    const DSAAnimationData& d = run.player.snapshot;
    EXPECT_NEAR(run.cell(d.spectrogram, 25) - run.cell(d.spectrogram_right, 25), 6.0, 1e-6);
    EXPECT_NEAR(run.cell(d.spectrogram, 50) - run.cell(d.spectrogram_right, 50), 0.0, 1e-6);
    // Each side has its own SEF history and spectrum; the left's alpha pulls its SEF lower.
    ASSERT_EQ(d.sef_hz_right.size(), d.sef_hz.size());
    EXPECT_LT(d.sef_hz.back(), d.sef_hz_right.back());
    EXPECT_EQ(d.overlay_hz.back(), d.sef_hz.back());
    EXPECT_EQ(d.overlay_hz_right.back(), d.sef_hz_right.back());
    ASSERT_EQ(d.spectrum_db_right.size(), d.spectrum_db.size());
    EXPECT_NEAR(d.spectrum_db[kEpoch / 2 + 25] - d.spectrum_db_right[kEpoch / 2 + 25], 6.0, 1e-6);

    PairRun asym;
    asym.renderer.displaySettings.mode = DisplayMode::asymmetry;
    asym.renderer.create_dsa_animation(1, nullptr);
    EXPECT_FALSE(asym.player.two_panels);
    EXPECT_NEAR(asym.cell(asym.player.snapshot.spectrogram, 25), 6.0, 1e-6);
    EXPECT_NEAR(asym.cell(asym.player.snapshot.spectrogram, 50), 0.0, 1e-6);
}

TEST(DSAAnimationDisplay, ArtefactColumnsAreFlaggedAndMaskedAsNoData)
{
    PairRun run;
    run.renderer.displaySettings.mode = DisplayMode::bilateral;
    run.renderer.displaySettings.detect_artefacts = true;
    run.renderer.displaySettings.mask_artefacts = true;
    run.renderer.create_dsa_animation(1, nullptr);  // the last frame shows epoch 46 newest
    EXPECT_TRUE(run.player.strip);
    const DSAAnimationData& d = run.player.snapshot;
    const int back = 46 - 30;  // epoch 30's column
    const auto amplitude = static_cast<uint8_t>(ArtefactKind::amplitude);
    ASSERT_EQ(d.artefacts.size(), 24u);
    for (int c = 0; c < 24; ++c) {
        const size_t col = static_cast<size_t>(23 - c);
        EXPECT_EQ(d.artefacts[col], c == back ? amplitude : 0) << c;
        EXPECT_EQ(d.artefacts_right[col], 0) << c;
        EXPECT_EQ(std::isnan(run.cell(d.spectrogram, 25, c)), c == back) << c;
        EXPECT_FALSE(std::isnan(run.cell(d.spectrogram_right, 25, c))) << c;
    }
}
