// The animated DSA display: which epoch each frame shows, the panels' items, the
// refusals, and the saved MP4 and GIF checked through ffprobe and decoded frames.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "media/AnimationPlayer.h"
#include "media/support/MediaTestSupport.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "render/DSADisplay.h"
#include "support/HeldChannels.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
using Messages = RecordingBroadcaster::Messages;

constexpr int kRate = 256;
constexpr int kEpoch = 640;  // samples of a 2.5 s epoch at 256 Hz

// A 10 Hz tone whose amplitude tells its epoch: epoch e has (e + 1) uV, so the 10 Hz
// bin of any column reads back the epoch it holds (25 whole cycles: no leakage).
double tone_amplitude_mV(int64_t epoch) { return 0.001 * static_cast<double>(epoch + 1); }

int64_t epoch_of_db(double db)
{
    // |X| of a sine of amplitude A over n samples with whole cycles is A x n / 2.
    return std::llround(std::pow(10.0, db / 20.0) / (kEpoch / 2.0) / 0.001) - 1;
}

// `minutes` at 256 Hz, four equal channels; `sample(i)` gives sample i in mV.
std::unique_ptr<EEGArray> make_recording(double minutes, const std::function<double(int64_t)>& sample)
{
    const auto n = static_cast<std::size_t>(std::llround(minutes * 60 * kRate));
    auto rec =
        synthetic_recording(kRate, n, 1, [&](int, std::size_t i) { return sample(static_cast<int64_t>(i)); });
    rec->set_channels(std::vector<std::vector<double>>(4, channels_of(*rec)[0]));
    return rec;
}

double coded_tone(int64_t i)
{
    return tone_amplitude_mV(i / kEpoch) * std::sin(2 * M_PI * 10 * static_cast<double>(i) / kRate);
}

// Plays the animation without a window: applies each frame step, then lets the test
// look at the figure (its data, or the frame drawn at `pixels`).
class SteppingPlayer : public AnimationPlayer {
public:
    std::function<void(int64_t frame, DSAAnimationFigure& figure)> on_frame;
    std::function<void(DSAAnimationFigure& figure)> before_first;
    int64_t frames = 0;
    double interval_s = 0;
    void play(Animation& animation, double frame_interval_s) override
    {
        interval_s = frame_interval_s;
        auto& figure = dynamic_cast<DSAAnimationFigure&>(*animation.figure);
        if (before_first) before_first(figure);
        for (int64_t i = 0; i < animation.total_frames; ++i) {
            animation.frame_step(i);
            ++frames;
            if (on_frame) on_frame(i, figure);
        }
    }
};

struct AnimationRun {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    SteppingPlayer player;

    explicit AnimationRun(std::unique_ptr<EEGArray> recording)
    {
        renderer.eegData = std::move(recording);
        renderer.broadcaster = &status;
        status.ignore_saturation_warnings = true;
        renderer.set_animation_player(&player);
        renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
        renderer.graphicsSettings.renderSettings.dpi = 40;
    }
    void all_panels()
    {
        renderer.graphicsSettings.timeDomainParameters.do_time_domain_plot = true;
        renderer.graphicsSettings.frequencyDomainParameters.do_frequency_domain_plot = true;
        renderer.do_spectral_edge_frequency = true;
        renderer.do_plot_spectral_edge_on_spectrogram = true;
    }
};

// The epoch in the newest (last) column of the figure's DSA, read from the 10 Hz row.
int64_t newest_epoch(const DSAAnimationFigure& figure, int columns_back = 0)
{
    const DSAMatrix& m = figure.data().spectrogram;
    const int row_10hz = m.rows - 1 - 25;
    return epoch_of_db(m.at(row_10hz, m.cols - 1 - columns_back));
}

QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

}  // namespace

// Part of the worked example: 60 minutes at 256 Hz from minute 20: 480 epochs of
// pre-roll, 959 frames showing epochs 480 to 1438, one per T_fast; the still image at
// the same start ends one epoch earlier.
TEST(DSAAnimation, SixtyMinutesFromMinuteTwentyShowEpochs480To1438)
{
    AnimationRun run(make_recording(60, coded_tone));
    std::vector<int64_t> shown;
    int64_t before_newest = -1;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        shown.push_back(newest_epoch(figure));
        if (frame == 0) before_newest = newest_epoch(figure, 1);
    };
    run.renderer.create_dsa_animation(20, nullptr);

    EXPECT_EQ(run.status.messages, (Messages{{"Setting Up Plots", "info"}}));
    EXPECT_EQ(run.player.frames, 959);
    EXPECT_DOUBLE_EQ(run.player.interval_s, 2.5);
    ASSERT_EQ(shown.size(), 959u);
    EXPECT_EQ(shown.front(), 480);
    EXPECT_EQ(shown.back(), 1438);
    for (std::size_t j = 0; j < shown.size(); ++j) ASSERT_EQ(shown[j], 480 + static_cast<int64_t>(j)) << j;
    EXPECT_EQ(before_newest, 479);

    const DSAMatrix still = run.renderer.eegData->get_dsa_frame(2.5, 1200, 40, 20 * 60.0, 0);
    EXPECT_EQ(epoch_of_db(still.at(still.rows - 1 - 25, still.cols - 1)), 479);
    EXPECT_FALSE(run.renderer.animation_next_epoch()) << "the run ends with the call";
}

// A pre-roll longer than the slow window: the epochs that scroll out before the start
// leave no trace, so the display at minute 40 is the one a run from minute 20 reaches
// after 480 frames, every column and history value alike.
TEST(DSAAnimation, APreRollLongerThanTheWindowEndsWhereTheFullOneDoes)
{
    const auto display_at = [](double start_min, int64_t frame_wanted) {
        AnimationRun run(make_recording(60, coded_tone));
        run.all_panels();
        DSAAnimationData seen;
        if (frame_wanted < 0)
            run.player.before_first = [&](DSAAnimationFigure& figure) { seen = figure.data(); };
        else
            run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
                if (frame == frame_wanted) seen = figure.data();
            };
        run.renderer.create_dsa_animation(start_min, nullptr);
        return seen;
    };
    const DSAAnimationData from_40 = display_at(40, -1);
    const DSAAnimationData from_20 = display_at(20, 479);  // its frame 479 shows epoch 959
    ASSERT_EQ(from_40.spectrogram.cols, 480);
    EXPECT_EQ(from_40.spectrogram.values, from_20.spectrogram.values);
    EXPECT_EQ(from_40.sef_hz, from_20.sef_hz);
    EXPECT_EQ(from_40.overlay_hz, from_20.overlay_hz);
    EXPECT_EQ(from_40.trace_uV, from_20.trace_uV);
    EXPECT_EQ(from_40.spectrum_db, from_20.spectrum_db);
}

// Start 0: no pre-roll; epoch 0 at the right and the other 479 columns at -100 dB.
TEST(DSAAnimation, StartZeroShowsEpochZeroAfterColumnsOfMinusOneHundred)
{
    AnimationRun run(make_recording(30, coded_tone));
    bool checked = false;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        if (frame != 0) return;
        const DSAMatrix& m = figure.data().spectrogram;
        ASSERT_EQ(m.cols, 480);
        ASSERT_EQ(m.rows, 101);
        EXPECT_EQ(newest_epoch(figure), 0);
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols - 1; ++c) ASSERT_EQ(m.at(r, c), -100.0) << r << "," << c;
        checked = true;
    };
    run.renderer.create_dsa_animation(0, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(run.player.frames, 719);  // epochs 0 .. 718 of 720
}

// Starts that give nothing: the message, no figure played, no file written.
TEST(DSAAnimation, StartsWithoutAWholeEpochAfterThemWriteNothing)
{
    struct Case {
        double start;
        Messages messages;
    };
    const std::vector<Case> cases = {
        {59.96,
         {{"Setting Up Plots", "info"},
          {"Unable to generate video. Start Time is after the end of the case.", "warn"}}},
        {60.5,
         {{"Setting Up Plots", "info"},
          {"Unable to generate video. Start Time is after the end of the case.", "warn"}}},
        {-0.5, {{"Requested start time predates the start of the file.", "error"}}},
        {std::numeric_limits<double>::quiet_NaN(),
         {{"Requested start time predates the start of the file.", "error"}}},
    };
    auto recording = make_recording(60, coded_tone);
    for (const Case& c : cases) {
        AnimationRun run(std::make_unique<EEGArray>(*recording));
        run.renderer.do_save_animation = true;
        run.renderer.outputFileName = (run.dir / "dsa.mp4").string();
        run.renderer.create_dsa_animation(c.start, nullptr);
        EXPECT_EQ(run.status.messages, c.messages) << c.start;
        EXPECT_TRUE(fs::is_empty(run.dir.path())) << c.start;
    }
}

TEST(DSAAnimation, RefusalsBeforeAnyWork)
{
    {  // Saving without a name.
        AnimationRun run(make_recording(2, coded_tone));
        run.renderer.do_save_animation = true;
        run.renderer.create_dsa_animation(0, nullptr);
        EXPECT_EQ(run.status.messages,
                  (Messages{{"Requested to save, but no output filename set.", "error"}}));
    }
    {  // No panel on.
        AnimationRun run(make_recording(2, coded_tone));
        run.renderer.do_spectrogram_plot = false;
        try {
            run.renderer.create_dsa_animation(0, nullptr);
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No plots configured to display.");
        }
        EXPECT_EQ(run.player.frames, 0);
    }
    {  // An empty colour range.
        AnimationRun run(make_recording(2, coded_tone));
        run.renderer.graphicsSettings.frequencyDomainParameters.min_db_power = 5;
        run.renderer.create_dsa_animation(0, nullptr);
        EXPECT_EQ(run.status.messages,
                  (Messages{{"Unable to draw the DSA: Min dB (5) must be below Max dB (5).", "error"}}));
    }
    {  // Not saving and no live window here.
        AnimationRun run(make_recording(2, coded_tone));
        run.renderer.set_animation_player(nullptr);
        run.renderer.create_dsa_animation(0, nullptr);
        ASSERT_EQ(run.status.messages.size(), 2u);
        EXPECT_EQ(run.status.messages[1].second, "error");
    }
    {  // No recording.
        AnimationRun run(nullptr);
        EXPECT_THROW(run.renderer.create_dsa_animation(0, nullptr), std::runtime_error);
    }
}

// run_animation ignores the number it is given: every call shows the next epoch.
// Outside a run it is the same misuse as the 3D animation's frame step.
TEST(DSAAnimation, EveryFrameUpdateAdvancesEvenWithTheSameNumber)
{
    {
        AnimationRun idle(make_recording(5, coded_tone));
        EXPECT_THROW(idle.renderer.run_animation(0), RunMisuse);
        EXPECT_FALSE(idle.renderer.animation_next_epoch());
    }
    AnimationRun run(make_recording(5, coded_tone));
    run.renderer.processingSettings.T_slow = 60;
    std::vector<int64_t> shown;
    run.player.before_first = [&](DSAAnimationFigure& figure) {
        for (int i = 0; i < 3; ++i) {
            run.renderer.run_animation(7);
            shown.push_back(newest_epoch(figure));
        }
    };
    run.renderer.create_dsa_animation(1, nullptr);  // pre-roll of epochs 0 .. 23
    EXPECT_EQ(shown, (std::vector<int64_t>{24, 25, 26}));
}

// The time trace in microvolts, at the height its axis labels; the spectrum's 100
// initial points, then one per bin.
TEST(DSAAnimation, TimeTraceInMicrovoltsAndSpectrumPoints)
{
    AnimationRun run(make_recording(2, [](int64_t) { return 0.025; }));
    run.all_panels();
    run.renderer.processingSettings.T_slow = 60;
    std::size_t initial_points = 0;
    run.player.before_first = [&](DSAAnimationFigure& figure) {
        initial_points = figure.data().spectrum_f.size();
        EXPECT_FALSE(figure.data().spectrum_coloured);
    };
    bool checked = false;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        if (frame != 0) return;
        const DSAAnimationData& data = figure.data();
        EXPECT_EQ(data.spectrum_f.size(), 640u);
        EXPECT_EQ(data.spectrum_db.size(), 640u);
        ASSERT_EQ(data.trace_uV.size(), 640u);
        for (double v : data.trace_uV) ASSERT_DOUBLE_EQ(v, 25.0);
        EXPECT_DOUBLE_EQ(data.trace_t_s.back(), 639.0 / 256);

        const QImage frame_image = render_figure(figure, QSize(1280, 720), 80);
        QCPAxisRect* time = figure.panels().front()->axis_rect();
        const double x = time->axis(QCPAxis::atBottom)->coordToPixel(1.25);
        const double y = time->axis(QCPAxis::atLeft)->coordToPixel(25);
        // The line is 1.5 pt (1.7 px here): its darkest pixel in the column lies at 25 uV.
        QColor darkest = Qt::white;
        for (double dy : {-1.0, 0.0, 1.0})
            if (pixel(frame_image, {x, y + dy}).lightness() < darkest.lightness())
                darkest = pixel(frame_image, {x, y + dy});
        EXPECT_TRUE(mediatest::near(darkest, QColor(0x1f, 0x77, 0xb4), 40)) << mediatest::describe(darkest);
        EXPECT_EQ(pixel(frame_image, {x, y + 8}), QColor(Qt::white));
        checked = true;
    };
    run.renderer.create_dsa_animation(0, nullptr);
    EXPECT_EQ(initial_points, 100u);
    EXPECT_TRUE(checked);
}

// An epoch whose SEF is 12.4 Hz, followed by a silent one: 12.4 in both histories,
// the overlay drawn at the height labelled 12.4 Hz; the silent epoch leaves a gap.
TEST(DSAAnimation, SEFOfAnEpochAndTheGapOfASilentOne)
{
    // Epoch 1: a 12.4 Hz tone (bin 31); epoch 2: silence; the rest a 5.2 Hz tone (bin 13).
    AnimationRun run(make_recording(2, [](int64_t i) {
        const int64_t epoch = i / kEpoch;
        const double t = static_cast<double>(i) / kRate;
        if (epoch == 2) return 0.0;
        return 0.01 * std::sin(2 * M_PI * (epoch == 1 ? 12.4 : 5.2) * t);
    }));
    run.all_panels();
    run.renderer.processingSettings.T_slow = 60;  // W = 24
    bool checked = false;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        const DSAAnimationData& data = figure.data();
        if (frame == 1) {
            EXPECT_NEAR(data.sef_hz.back(), 12.4, 1e-9);
            EXPECT_NEAR(data.overlay_hz.back(), 12.4, 1e-9);
            const QImage image = render_figure(figure, QSize(1280, 720), 80);
            QCPAxisRect* dsa = figure.spectrogram_panel()->axis_rect();
            const double x = dsa->axis(QCPAxis::atBottom)->coordToPixel(figure.overlay_minutes().back()) - 2;
            const double y = dsa->axis(QCPAxis::atLeft)->coordToPixel(12.4);
            EXPECT_EQ(pixel(image, {x, y}), QColor(Qt::white));
            EXPECT_NE(pixel(image, {x, y + 12}), QColor(Qt::white));
        }
        if (frame == 3) {
            // Epoch 2 is now second to last: a gap on both sides of its point.
            const std::size_t gap = data.sef_hz.size() - 2;
            EXPECT_TRUE(std::isnan(data.sef_hz[gap]));
            EXPECT_TRUE(std::isnan(data.overlay_hz[gap]));
            EXPECT_NEAR(data.sef_hz[gap - 1], 12.4, 1e-9);
            EXPECT_NEAR(data.sef_hz[gap + 1], 5.2, 1e-9);
            const QImage image = render_figure(figure, QSize(1280, 720), 80);
            QCPAxisRect* sef = figure.panels().back()->axis_rect();
            const int x =
                static_cast<int>(sef->axis(QCPAxis::atBottom)->coordToPixel(figure.sef_seconds()[gap]));
            for (int y = sef->rect().top() + 3; y < sef->rect().bottom() - 3; ++y)
                ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white))
                    << "line drawn through the gap at y " << y;
            checked = true;
        }
    };
    run.renderer.create_dsa_animation(0, nullptr);
    EXPECT_TRUE(checked);
}

// The panels that are on, in their order, stacked in one column of equal rows that
// share their left edge and stay inside the figure.
TEST(DSAAnimation, PanelsFormOneColumnOfEqualRows)
{
    struct Case {
        bool time, freq, sef_panel;
        int count;
    };
    for (const Case& c : std::vector<Case>{{false, false, false, 1},
                                           {true, false, false, 2},
                                           {true, true, false, 3},
                                           {true, true, true, 4},
                                           {false, true, true, 3}}) {
        for (const QSize size : {QSize(640, 360), QSize(1920, 1080)}) {
            DSAAnimationSettings s;
            s.time_domain = c.time;
            s.frequency_domain = c.freq;
            s.sef_panel = c.sef_panel;
            s.sef_overlay = true;
            s.num_frequency_points = 101;
            s.f_top = 40;
            s.num_image_frames = 480;
            s.initial_spectrum_points = 100;
            DSAAnimationFigure figure(s);
            const double dpi = size.width() / 16.0;
            figure.layout(size, dpi);
            const auto& panels = figure.panels();
            ASSERT_EQ(static_cast<int>(panels.size()), c.count);
            const int dsa_index = c.time + c.freq;
            EXPECT_EQ(panels[static_cast<std::size_t>(dsa_index)], figure.spectrogram_panel());
            const QRect first = panels.front()->axis_rect()->rect();
            for (std::size_t i = 0; i < panels.size(); ++i) {
                const QRect r = panels[i]->axis_rect()->rect();
                EXPECT_NEAR(r.height(), first.height(), 1) << i << " at " << size.width();
                EXPECT_EQ(r.left(), first.left()) << i;
                EXPECT_GT(r.height(), size.height() / (2 * c.count)) << i;
                EXPECT_GE(r.top(), 0);
                EXPECT_LE(r.bottom(), size.height());
                if (i > 0) {
                    EXPECT_GT(r.top(), panels[i - 1]->axis_rect()->rect().bottom()) << i;
                }
            }
        }
    }
}

// The saved MP4: total_frames frames at 30 fps, a sound track when asked, and frames
// that decode to the figure as drawn directly.
TEST(DSAAnimation, SavedMP4HasEveryFrameTheSoundAndTheFiguresPixels)
{
    const std::string ffmpeg = mediatest::find_on_path("ffmpeg");
    const std::string ffprobe = mediatest::find_on_path("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) GTEST_SKIP() << "no ffmpeg here";
    auto recording = make_recording(3, coded_tone);  // 72 epochs

    // The frame drawn directly, from a run without saving.
    QImage direct;
    {
        AnimationRun run(std::make_unique<EEGArray>(*recording));
        run.all_panels();
        run.renderer.processingSettings.T_slow = 60;
        run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
            if (frame == 5) direct = render_figure(figure, QSize(640, 360), 40);
        };
        run.renderer.create_dsa_animation(2, nullptr);
    }
    ASSERT_FALSE(direct.isNull());

    for (const bool sound : {false, true}) {
        AnimationRun run(std::make_unique<EEGArray>(*recording));
        run.all_panels();
        run.renderer.processingSettings.T_slow = 60;
        run.renderer.set_ffmpeg_location(ffmpeg);
        run.renderer.do_save_animation = true;
        run.renderer.do_add_audio_to_animation = sound;
        run.renderer.outputFileName = (run.dir / "dsa.mp4").string();
        const mediatest::WorkingDirectory cwd(run.dir.path());  // the sound's temporary files
        run.renderer.create_dsa_animation(2, nullptr);          // K = 48, frames 48 .. 70
        EXPECT_EQ(run.status.messages.back(), (std::pair<std::string, std::string>{"Complete", "success"}));
        EXPECT_EQ(mediatest::folder_listing(run.dir.path()), (std::vector<std::string>{"dsa.mp4"}));

        const mediatest::Probe p = mediatest::probe(ffprobe, run.renderer.outputFileName);
        EXPECT_EQ(p.video_frames, 23) << sound;
        EXPECT_NEAR(p.video_duration_s, 23 / 30.0, 0.02) << sound;
        EXPECT_EQ(p.audio_streams, sound ? 1 : 0);
        EXPECT_EQ(QSize(p.width, p.height), QSize(640, 360));

        const QImage decoded = mediatest::decode_frame(ffmpeg, run.renderer.outputFileName, 5);
        ASSERT_EQ(decoded.size(), direct.size());
        double total = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QColor a = direct.pixelColor(x, y), b = decoded.pixelColor(x, y);
                total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                         std::abs(a.blue() - b.blue());
            }
        EXPECT_LT(total / (3.0 * direct.width() * direct.height()), 4.0) << "mean difference per channel";
        // The newest column of the DSA: the same colour in the frame and the video.
        const QPoint newest(direct.width() * 3 / 4, direct.height() / 2);
        EXPECT_TRUE(mediatest::near(decoded.pixelColor(newest), direct.pixelColor(newest), 24))
            << mediatest::describe(decoded.pixelColor(newest)) << " vs "
            << mediatest::describe(direct.pixelColor(newest));
    }
}

// "Sonicate" with a GIF: a GIF of every frame and no sound step at all.
TEST(DSAAnimation, GIFIgnoresTheSoundRequest)
{
    AnimationRun run(make_recording(3, coded_tone));
    run.renderer.processingSettings.T_slow = 60;
    run.renderer.do_save_animation = true;
    run.renderer.do_add_audio_to_animation = true;
    run.renderer.outputFileName = (run.dir / "dsa.GIF").string();
    const mediatest::WorkingDirectory cwd(run.dir.path());
    run.renderer.create_dsa_animation(2, nullptr);
    EXPECT_EQ(run.status.messages,
              (Messages{{"Setting Up Plots", "info"},
                        {"Saving Initial Animation to " + run.renderer.outputFileName, "info"},
                        {"Complete", "success"}}));
    EXPECT_EQ(mediatest::folder_listing(run.dir.path()), (std::vector<std::string>{"dsa.GIF"}));
    EXPECT_EQ(mediatest::read_gif(run.renderer.outputFileName).frames.size(), 23u);
}

// With the multitaper chosen, every frame's DSA is the still's multitaper matrix of the
// same window, bit for bit; an estimate the epoch cannot take is refused before any work.
TEST(DSAAnimation, FollowsTheSpectralEstimateOfTheSettings)
{
    const auto noisy_tone = [](int64_t i) {
        const double hashed = std::sin(static_cast<double>(i) * 12.9898) * 43758.5453;
        return coded_tone(i) + 0.002 * (hashed - std::floor(hashed) - 0.5);
    };
    AnimationRun run(make_recording(22, noisy_tone));
    run.renderer.processingSettings.spectral_estimate = {SpectralEstimator::multitaper, 2.0, 3};
    std::vector<DSAMatrix> frames;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        if (frame == 0 || frame == 40) frames.push_back(figure.data().spectrogram);
    };
    run.renderer.create_dsa_animation(20, nullptr);
    ASSERT_EQ(frames.size(), 2u);
    // Frame f shows epochs up to 480 + f: the still's window that ends with that epoch.
    for (const auto& [index, frame] : {std::pair{0, 0}, std::pair{1, 40}}) {
        const double end_s = (481 + frame) * 2.5;
        const DSAMatrix still = run.renderer.eegData->get_dsa_frame(
            2.5, 1200, 40, end_s, 0, run.renderer.processingSettings.spectral_estimate);
        const DSAMatrix plain = run.renderer.eegData->get_dsa_frame(2.5, 1200, 40, end_s, 0);
        EXPECT_EQ(frames[static_cast<size_t>(index)].values, still.values) << frame;
        EXPECT_NE(frames[static_cast<size_t>(index)].values, plain.values) << frame;
    }

    run.renderer.processingSettings.spectral_estimate.nw = 400;  // above half of 640 samples
    EXPECT_THROW(run.renderer.create_dsa_animation(20, nullptr), std::runtime_error);
}

// A slow window of 1.5 minutes: the image keeps its whole-minute extent (-1 .. 0) and
// the time axis reaches back to the overlay's first point (-1.5) only when it is on.
TEST(DSAAnimation, TheTimeAxisSpansTheOverlaysPointsOfAFractionalSlowWindow)
{
    for (const bool overlay : {false, true}) {
        DSAAnimationSettings s;
        s.T_slow = 90;
        s.sef_overlay = overlay;
        s.num_frequency_points = 101;
        s.f_top = 40;
        s.num_image_frames = 36;
        DSAAnimationFigure figure(s);
        figure.layout(QSize(1280, 720), 80);
        const QCPRange range = figure.spectrogram_panel()->dsa_panel().time_axis()->range();
        EXPECT_DOUBLE_EQ(range.lower, overlay ? -1.5 : -1.0);
        EXPECT_DOUBLE_EQ(figure.overlay_minutes().front(), -1.5);
        EXPECT_DOUBLE_EQ(figure.spectrogram_panel()->dsa_panel().left_minutes(), -1.0);
        const QRectF image = figure.spectrogram_panel()->image_rect();
        const QRect panel = figure.spectrogram_panel()->axis_rect()->rect();
        EXPECT_NEAR(image.right(), panel.left() + panel.width(), 1);
        EXPECT_NEAR(image.width(), overlay ? panel.width() * 2 / 3.0 : panel.width(), 1);
    }
}

// The spectrum as a line: no points before the first update, one per bin after it,
// drawn in the default line colour.
TEST(DSAAnimation, SpectrumAsALine)
{
    AnimationRun run(make_recording(2, coded_tone));
    run.renderer.graphicsSettings.frequencyDomainParameters.do_frequency_domain_plot = true;
    run.renderer.graphicsSettings.frequencyDomainParameters.do_frequency_domain_as_colored_scatter = false;
    run.renderer.processingSettings.T_slow = 60;
    run.player.before_first = [](DSAAnimationFigure& figure) {
        EXPECT_TRUE(figure.data().spectrum_f.empty());
    };
    bool checked = false;
    run.player.on_frame = [&](int64_t frame, DSAAnimationFigure& figure) {
        if (frame != 0) return;
        EXPECT_EQ(figure.data().spectrum_db.size(), 640u);
        const QImage image = render_figure(figure, QSize(1280, 720), 80);
        QCPAxisRect* spectrum = figure.panels().front()->axis_rect();
        // The 10 Hz tone of epoch 0 (1 uV: 20 log10(0.001 x 320) = -9.9 dB) is the line's peak.
        const double x = spectrum->axis(QCPAxis::atBottom)->coordToPixel(10);
        const double y = spectrum->axis(QCPAxis::atLeft)->coordToPixel(20 * std::log10(0.001 * 320));
        int top = -1;  // the line's highest pixel in that column
        for (int row = spectrum->rect().top() + 2; row < spectrum->rect().bottom() - 2 && top < 0; ++row)
            if (image.pixelColor(static_cast<int>(x), row) != QColor(Qt::white)) top = row;
        EXPECT_NEAR(top, y, 2);
        const QColor at_peak = image.pixelColor(static_cast<int>(x), top + 1);
        EXPECT_GT(at_peak.blue(), at_peak.red() + 60) << mediatest::describe(at_peak);
        checked = true;
    };
    run.renderer.create_dsa_animation(0, nullptr);
    EXPECT_TRUE(checked);
}
