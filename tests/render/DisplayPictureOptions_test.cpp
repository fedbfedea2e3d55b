// The bilateral, mirrored and asymmetry displays with the picture options: one colour
// scale for both sides, chosen once per output, the time of day on their time axis and
// the title line naming both sides, on the still and on the animation's frames.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "figure/JetColormap.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "plot/AsymmetryColormap.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "render/DSADisplay.h"
#include "render/DbRangeChoice.h"
#include "render/RequestFields.h"
#include "render/TitleText.h"
#include "settings/Resolutions.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestNoise.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono;

constexpr int64_t kRate = 256;
constexpr int64_t kEpoch = 640;
constexpr int kRows = 101;

// 30 minutes: the right side Gaussian noise (2 uV) with a 10 Hz rhythm, the left the
// same left_gain_db louder, so that every cell's L - R is left_gain_db. Minutes 10 to
// 12 are a gap (epochs 240 .. 287); epoch 100 of L1 is 40 dB louder still, which
// --artefacts flags by its amplitude.
std::unique_ptr<EEGArray> sides_recording(double left_gain_db)
{
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = kRate;
    std::vector<double> right = gaussian_noise(30 * 60 * kRate, 0.002, 7);
    for (size_t i = 0; i < right.size(); ++i)
        right[i] += 0.004 * std::sin(2 * std::numbers::pi * 10 * static_cast<double>(i) / kRate);
    const EEGArray::GapSpan gap{10 * 60 * kRate, 2 * 60 * kRate};
    std::fill(right.begin() + gap.start_sample, right.begin() + gap.start_sample + gap.length_samples, 0.0);
    std::vector<double> left = right;
    for (double& v : left) v *= std::pow(10.0, left_gain_db / 20);
    std::vector<double> first = left;
    for (int64_t i = 100 * kEpoch; i < 101 * kEpoch; ++i) first[static_cast<size_t>(i)] *= 100;
    eeg->set_channels({first, left, right, right});
    eeg->totalNumSamples = static_cast<int64_t>(right.size());
    eeg->gap_spans = {gap};
    eeg->channel_labels = {"Fp1", "Fp3", "Fp2", "Fp4"};
    eeg->load_report.read = {"/case/a.edf"};
    eeg->start_clock = clock_after(sys_days{year{2026} / 12 / 19}, 9 * 3600.0 + 2 * 60 + 30);
    return eeg;
}

// Plays every frame at once, handing each to on_frame.
class Player : public AnimationPlayer {
public:
    std::function<void(int64_t, DSAAnimationFigure&)> on_frame;
    int64_t frames = 0;
    void play(Animation& animation, double) override
    {
        auto& figure = dynamic_cast<DSAAnimationFigure&>(*animation.figure);
        for (int64_t i = 0; i < animation.total_frames; ++i) {
            animation.frame_step(i);
            if (on_frame) on_frame(i, figure);
            ++frames;
        }
    }
};

struct Shown {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    Player player;

    Shown(DisplayMode mode, double left_gain_db)
    {
        renderer.eegData = sides_recording(left_gain_db);
        renderer.broadcaster = &status;
        renderer.set_animation_player(&player);
        renderer.displaySettings.mode = mode;
        apply_resolution(renderer.graphicsSettings.renderSettings, "1080p (1920x1080)");
    }
    // The still of the window ending at minute 15: five minutes of lead-in, the gap.
    std::string still(const std::string& name)
    {
        renderer.outputFileName = (dir / name).string();
        renderer.create_dsa_image(15);
        return renderer.outputFileName;
    }
    std::vector<std::string> messages_starting(const std::string& start) const
    {
        std::vector<std::string> found;
        for (const auto& [text, level] : status.messages)
            if (text.starts_with(start)) found.push_back(text);
        return found;
    }
};

QImage frame_of(DSAAnimationFigure& figure)
{
    QImage image(QSize(1280, 720), QImage::Format_RGB32);
    QPainter painter(&image);
    figure.paint(painter, image.size(), 80);
    return image;
}

// The texts a frame draws, as an SVG of it holds them.
std::vector<std::string> svg_texts(const std::string& svg)
{
    std::vector<std::string> texts;
    for (size_t end = svg.find("</text>"); end != std::string::npos; end = svg.find("</text>", end + 1)) {
        const size_t start = svg.rfind('>', end) + 1;
        texts.push_back(svg.substr(start, end - start));
    }
    return texts;
}
std::vector<std::string> frame_texts(DSAAnimationFigure& figure, const fs::path& file)
{
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(file.string()));
    svg.setSize(QSize(1280, 720));
    QPainter painter(&svg);
    figure.paint(painter, QSize(1280, 720), 80);
    painter.end();
    return svg_texts(read_file(file));
}
int count_of(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// The mean colour-map level (0 .. 255) of the pixels of `area`, each read as the
// nearest entry of the map's table.
template <typename Table> double mean_level(const QImage& image, const QRect& area, const Table& table)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 5)
        for (int x = area.left(); x <= area.right(); x += 5) {
            const QRgb p = image.pixel(x, y);
            int best = 0, best_distance = 1 << 30;
            for (int i = 0; i < static_cast<int>(table.size()); ++i) {
                const int dr = qRed(p) - qRed(table[i]), dg = qGreen(p) - qGreen(table[i]),
                          db = qBlue(p) - qBlue(table[i]);
                if (dr * dr + dg * dg + db * db < best_distance) {
                    best_distance = dr * dr + dg * dg + db * db;
                    best = i;
                }
            }
            sum += best;
            ++n;
        }
    return sum / n;
}
// The middle rows of the horizontal band `from` .. `to` (shares of the width) of `r`.
QRect band(const QRectF& r, double from, double to)
{
    return QRectF(r.left() + from * r.width(), r.top() + 0.1 * r.height(), (to - from) * r.width(),
                  0.8 * r.height())
        .toRect();
}

std::vector<QRgb> jet_table()
{
    std::vector<QRgb> table;
    for (int i = 0; i < kJetLevels; ++i) table.push_back(jet_level(i));
    return table;
}

}  // namespace

TEST(DisplayPictureOptions, AutoRangeIsOneScaleForBothSidesFromTheirShownCellsOnly)
{
    for (DisplayMode mode : {DisplayMode::bilateral, DisplayMode::mirrored}) {
        SCOPED_TRACE(display_mode_name(mode));
        Shown d(mode, 20);
        auto& freq = d.renderer.graphicsSettings.frequencyDomainParameters;
        freq.auto_db_range = true;
        d.renderer.displaySettings.detect_artefacts = true;
        d.renderer.displaySettings.mask_artefacts = true;
        const QImage still(QString::fromStdString(d.still("auto.png")));
        ASSERT_FALSE(still.isNull());
        // Epochs 0 .. 359 shown, less the 48 of the gap on both sides and the left's masked one.
        const auto chosen = d.messages_starting("Auto dB Range: Min dB ");
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_NE(chosen[0].find(" of " + std::to_string(kRows * (2 * (360 - 48) - 1)) + " cells;"),
                  std::string::npos)
            << chosen[0];
        ASSERT_TRUE(d.renderer.auto_db_choice);
        EXPECT_EQ(freq.min_db_power, d.renderer.auto_db_choice->min_db);
        // The left's 20 dB over the right read on the one scale: its panel that many
        // levels higher (neither side pinned to an end of the map).
        const double range = freq.max_db_power - freq.min_db_power;
        const std::vector<QRgb> jet = jet_table();
        // Between the lead-in and the gap (x 500 .. 1290 of the 1080p panels).
        const double upper = mean_level(still, QRect(700, 200, 550, 200), jet);
        const double lower = mean_level(still, QRect(700, 640, 550, 200), jet);
        EXPECT_NEAR((upper - lower) * range / (kJetLevels - 1), 20, 3) << upper << " " << lower;

        // The animation from minute 15: every epoch of its frames (0 .. 718) less the same,
        // once for the whole run.
        d.status.messages.clear();
        QImage frame;
        d.player.on_frame = [&](int64_t i, DSAAnimationFigure& figure) {
            if (i == 0) {
                frame = frame_of(figure);
                EXPECT_EQ(figure.settings().min_db_power, freq.min_db_power);
                // Columns of epochs 25 .. 217: recorded data on both sides.
                const double left =
                    mean_level(frame, band(figure.spectrogram_panel()->image_rect(), 0.3, 0.7), jet);
                const double right =
                    mean_level(frame, band(figure.right_spectrogram_panel()->image_rect(), 0.3, 0.7), jet);
                EXPECT_NEAR((left - right) * range / (kJetLevels - 1), 20, 3) << left << " " << right;
            }
        };
        d.renderer.create_dsa_animation(15);
        ASSERT_EQ(d.player.frames, 359);
        const auto animated = d.messages_starting("Auto dB Range: Min dB ");
        ASSERT_EQ(animated.size(), 1u);
        EXPECT_NE(animated[0].find(" of " + std::to_string(kRows * (2 * (719 - 48) - 1)) + " cells;"),
                  std::string::npos)
            << animated[0];
        EXPECT_FALSE(frame.isNull());
    }
}

TEST(DisplayPictureOptions, AsymmetryAutoRangeIsSymmetricFromTheDifferencesUnlessTheRangeIsGiven)
{
    Shown d(DisplayMode::asymmetry, 5.5);
    auto& freq = d.renderer.graphicsSettings.frequencyDomainParameters;
    freq.auto_db_range = true;
    const QImage still(QString::fromStdString(d.still("auto.png")));
    ASSERT_FALSE(still.isNull());
    const auto chosen = d.messages_starting("Auto dB Range: ");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], "Auto dB Range: L - R -6 to +6 dB (98th percentile of |L - R| 5.5 dB of " +
                             std::to_string(kRows * (360 - 48)) + " cells; median L - R 5.5 dB).");
    EXPECT_EQ(asymmetry_half_range(d.renderer), 6);
    // The dB range stays as typed; the record keeps what was chosen.
    EXPECT_EQ(freq.min_db_power, -40);
    EXPECT_FALSE(d.renderer.auto_db_choice);
    const nlohmann::json record = settings_record(d.renderer)["db_range"];
    EXPECT_EQ(record["asymmetry"]["half_range_db"], 6.0);
    EXPECT_EQ(record["asymmetry"]["chosen"]["cells"], kRows * (360 - 48));
    EXPECT_TRUE(record["chosen"].is_null());
    // Every cell 5.5 dB: the colour 5.5 / 6 of the way from white to the red end.
    const auto& table = asymmetry_colour_table();
    EXPECT_NEAR(mean_level(still, QRect(700, 300, 550, 400), table), (5.5 + 6) / 12 * 255, 3);

    // A range given by the user stays, with auto as without.
    d.status.messages.clear();
    d.renderer.displaySettings.asym_range_fixed = true;
    const QImage given(QString::fromStdString(d.still("given.png")));
    EXPECT_TRUE(d.messages_starting("Auto dB Range").empty());
    EXPECT_EQ(asymmetry_half_range(d.renderer), 10);
    EXPECT_NEAR(mean_level(given, QRect(700, 300, 550, 400), table), (5.5 + 10) / 20 * 255, 3);
    EXPECT_TRUE(settings_record(d.renderer)["db_range"]["asymmetry"]["chosen"].is_null());

    // A fixed range that the differences saturate is told, naming auto's choice.
    freq.auto_db_range = false;
    d.renderer.displaySettings.asym_range_db = 2;
    d.still("narrow.png");
    EXPECT_EQ(
        d.messages_starting("The colour range saturates the picture: ").front(),
        "The colour range saturates the picture: 100 % of its cells are at or above +2.0 dB L - R "
        "(median 5.5 dB). Auto dB Range would choose L - R -6 to +6 dB (98th percentile of |L - R| 5.5 dB "
        "of " +
            std::to_string(kRows * (360 - 48)) + " cells).");

    // The animation chooses once, from every frame's differences.
    d.status.messages.clear();
    freq.auto_db_range = true;
    d.renderer.displaySettings.asym_range_fixed = false;
    double drawn = 0;
    d.player.on_frame = [&](int64_t, DSAAnimationFigure& figure) { drawn = figure.settings().asym_range_db; };
    d.renderer.create_dsa_animation(15);
    EXPECT_EQ(d.messages_starting("Auto dB Range: L - R -6 to +6 dB (98th percentile of |L - R| 5.5 dB of " +
                                  std::to_string(kRows * (719 - 48)) + " cells;")
                  .size(),
              1u);
    EXPECT_EQ(drawn, 6);
}

TEST(DisplayPictureOptions, AFixedRangeThatBothSidesSaturateIsToldOnTheStillAndTheAnimation)
{
    Shown d(DisplayMode::bilateral, 0);
    auto channels = channels_of(*d.renderer.eegData);
    for (auto& channel : channels)
        for (double& v : channel) v *= 1000;  // 60 dB up: every cell above Max dB
    d.renderer.eegData->set_channels(std::move(channels));
    EXPECT_FALSE(QImage(QString::fromStdString(d.still("loud.png"))).isNull());
    d.renderer.create_dsa_animation(25);
    const auto warnings = d.messages_starting(
        "The colour range saturates the picture: 100 % of its cells are at or above Max dB (5)");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find(std::to_string(2 * kRows * (360 - 48)) + " cells"), std::string::npos)
        << warnings[0];
}

TEST(DisplayPictureOptions, ClockTimeLabelsTheSharedTimeAxisOfTheStillAndEveryFrame)
{
    Shown d(DisplayMode::bilateral, 0);
    d.renderer.do_clock_time = true;
    // The still as an SVG: the texts that it shows. The window 08:57:30 .. 09:17:30, its
    // time axis under the lower panel only.
    std::vector<std::string> texts = svg_texts(read_file(d.still("clock.svg")));
    EXPECT_EQ(count_of(texts, "Time of day"), 1);
    for (const char* tick : {"09:00", "09:05", "09:10", "09:15"}) EXPECT_EQ(count_of(texts, tick), 1) << tick;
    EXPECT_EQ(count_of(texts, "Time (min)"), 0);

    // Each of the animation's DSA panels, scrolling with its window's end: the first
    // frame's window ends at 09:17:32.5, the 120th's five minutes later.
    std::vector<std::string> first, later;
    d.player.on_frame = [&](int64_t i, DSAAnimationFigure& figure) {
        if (i == 0) first = frame_texts(figure, d.dir / "first.svg");
        if (i == 120) later = frame_texts(figure, d.dir / "later.svg");
    };
    d.renderer.create_dsa_animation(15);
    EXPECT_EQ(count_of(first, "09:00"), 2);
    EXPECT_EQ(count_of(first, "09:20"), 0);
    EXPECT_EQ(count_of(later, "09:00"), 0);
    EXPECT_EQ(count_of(later, "09:20"), 2);

    // Without a start in the header: refused, nothing drawn or played.
    d.renderer.eegData->start_clock.reset();
    d.player.frames = 0;
    d.still("refused.png");
    d.renderer.create_dsa_animation(15);
    EXPECT_FALSE(fs::exists(d.dir / "refused.png"));
    EXPECT_EQ(d.player.frames, 0);
    EXPECT_EQ(
        d.messages_starting("Unable to label the time axes with the time of day: the first file's header "
                            "gives no valid start date and time.")
            .size(),
        2u);
}

TEST(DisplayPictureOptions, TheTitleNamesBothSidesAboveTheStillAndTheAnimation)
{
    Shown d(DisplayMode::mirrored, 0);
    d.renderer.displaySettings.left = SideSource::second;
    d.renderer.do_show_title = true;
    const std::string expected =
        "Left: L2 (signal 1, Fp3)  |  Right: mean of R1 (signal 2, Fp2) and R2 (signal 3, "
        "Fp4)  |  a.edf  |  08:57:30 to 09:17:30, 2026-12-19  |  periodogram";
    const std::vector<std::string> texts = svg_texts(read_file(d.still("title.svg")));
    EXPECT_EQ(count_of(texts, expected), 1);
    d.renderer.displaySettings.mode = DisplayMode::asymmetry;
    EXPECT_EQ(
        picture_title(d.renderer, -150, 1050),
        "Left: L2 (signal 1, Fp3)  |  Right: mean of R1 (signal 2, Fp2) and R2 (signal 3, Fp4)  |  a.edf  |  "
        "09:00:00 to 09:20:00, 2026-12-19  |  periodogram");

    // The animation's line spans its first window to its last frame; it is drawn above
    // the panels, inside the figure.
    d.renderer.displaySettings.mode = DisplayMode::bilateral;
    QImage frame;
    int top = 0;
    d.player.on_frame = [&](int64_t i, DSAAnimationFigure& figure) {
        if (i > 0) return;
        frame = frame_of(figure);
        top = static_cast<int>(figure.spectrogram_panel()->image_rect().top());
        const auto* title = dynamic_cast<QCPTextElement*>(figure.plot().plotLayout()->element(0, 0));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text().toStdString(), "Left: L2 (signal 1, Fp3)  |  Right: mean of R1 (signal 2, "
                                               "Fp2) and R2 (signal 3, Fp4)  |  a.edf  "
                                               "|  08:57:32 to 09:32:27, 2026-12-19  |  periodogram");
    };
    d.renderer.create_dsa_animation(15);
    ASSERT_FALSE(frame.isNull());
    int left = frame.width(), right = -1;
    for (int y = 0; y < top - 5; ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(left, 2);
    EXPECT_LT(right, frame.width() - 3);
    EXPECT_GT(right - left, frame.width() / 2);
}
