/*
 * Checks the 3D terrain path of DSADisplay at three levels: the height grid from prepare_terrain,
 * the still picture, and the camera flight saved as an animation. A fixture gives each test a
 * synthetic recording, a recording status sink and a temporary output file, so a result can be
 * compared with the DSA matrix, with pixels or with the messages sent. The animation tests also
 * pass a progress sink, whose update calls reveal the frame order and the camera view of each
 * frame. Failure cases check both the exception or message and that no output file appears.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "figure/JetColormap.h"
#include "plot3d/Axes3D.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "spectral/EpochGrid.h"
#include "spectral/FrequencyConventions.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using Messages = RecordingBroadcaster::Messages;

// 30 minutes at `rate` Hz on channel 0: tones of 20 uV at 9.6, 10 and 10.4 Hz (a
// ridge above the colour range) over a weak 3 Hz ripple; most bins lie far below the
// floor.
std::unique_ptr<EEGArray> make_recording(double rate = 256)
{
    // Samples are in mV, so 0.02 is 20 uV. Channels 1 to 3 stay at zero; the tests here read
    // channel 0.
    return synthetic_recording(rate, static_cast<size_t>(rate * 60 * 30), 4, [rate](int k, size_t i) {
        if (k != 0) return 0.0;
        const double t = static_cast<double>(i) / rate;
        return 0.02 * (std::sin(2 * M_PI * 9.6 * t) + std::sin(2 * M_PI * 10 * t) +
                       std::sin(2 * M_PI * 10.4 * t)) +
               0.0005 * std::sin(2 * M_PI * 3 * t);
    });
}

// Members are destroyed in reverse order, so renderer goes before the status object it points to,
// and dir goes last. Because renderer holds the address of this object's own status, a copied or
// moved run would still point at the old one.
struct SpectrogramRun {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit SpectrogramRun(const std::string& output = "terrain.png", double rate = 256)
    {
        renderer.eegData = make_recording(rate);
        renderer.broadcaster = &status;
        status.ignore_saturation_warnings = true;
        renderer.outputFileName = (dir / output).string();
        // 16 x 9 inches at 40 dpi gives the 640 x 360 pixels the image test expects.
        renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
        renderer.graphicsSettings.renderSettings.dpi = 40;
    }
    fs::path output() const { return renderer.outputFileName; }
};

// Keeps the frame indices in call order, so a skipped, repeated or reordered frame shows in
// updates. max stays -1 if set_bar_max is never called.
struct RecordingProgress : ProgressSink {
    int64_t max = -1;
    std::vector<int64_t> updates;
    void set_bar_max(int64_t n) override { max = n; }
    void update_bar(int64_t i, int64_t) override { updates.push_back(i); }
};

// A flight of 361 frames, 0 to 360, to a far view and back. No entry covers frames 121 to 179, and
// the final pause carries default views, so both stretches test that the camera holds its last
// position.
CameraScript returning_script()
{
    const View start{45, 30}, stop{89.9, -89.9};
    return {{"rotate", 0, 120, start, stop}, {"rotate", 180, 300, stop, start}, {"pause", 301, 360, {}, {}}};
}

}  // namespace

// Defaults at 256 Hz: 101 x 480 points, row 0 at 0 Hz, heights dB + 50 above the
// floor at -50 dB and 0 at or below it.
TEST(PrepareTerrainFromRecording, DefaultsGiveTheDSAWindowAboveTheFloor)
{
    SpectrogramRun run;
    // The start is given in minutes here, while get_dsa_frame below takes seconds, hence 25 * 60.
    const Terrain terrain = run.renderer.prepare_terrain(25, -10, 0);
    ASSERT_EQ(terrain.rows, 101);
    ASSERT_EQ(terrain.cols, 480);
    const DSAMatrix matrix = run.renderer.eegData->get_dsa_frame(2.5, 1200, 40, 25 * 60, 0);
    int floored = 0, raised = 0;
    for (int i = 0; i < 101; ++i)
        for (int j = 0; j < 480; ++j) {
            // The matrix has its highest frequency in row 0 and the terrain its lowest, so terrain
            // row i is matrix row 100 - i: row 25 (10 Hz) comes from matrix row 75.
            const double db = matrix.at(100 - i, j);
            const double expected = db > -50 ? db + 50 : 0;
            ASSERT_DOUBLE_EQ(terrain.height(i, j), expected) << i << " " << j;
            (db > -50 ? raised : floored)++;
        }
    // Both counts must be positive, or the loop would have tested just one side of the floor rule.
    EXPECT_GT(floored, 0);
    EXPECT_GT(raised, 0);
    EXPECT_NEAR(terrain.frequency[25], 10, 1e-12);
    // Height 50 stands for 0 dB, since heights are dB + 50.
    EXPECT_GT(terrain.height(25, 100), 50);  // the 10 Hz tone
    EXPECT_EQ(terrain.frequency.front(), 0);
    EXPECT_NEAR(terrain.frequency.back(), 40, 1e-12);
    EXPECT_EQ(terrain.time.front(), 0);
    // The time axis is in minutes: the 1200 s window ends at 20.
    EXPECT_EQ(terrain.time.back(), 20);
    // prepare_terrain sends no status itself; the plotting messages belong to the image and
    // animation calls.
    EXPECT_EQ(run.status.messages, Messages{});
}

// At 64 Hz the bins stop at 31.6 Hz: the axis holds their true frequencies, not 80
// points spread evenly up to 40 Hz.
TEST(PrepareTerrainFromRecording, FrequencyAxisHoldsTheTrueBinsAt64Hz)
{
    SpectrogramRun run("terrain.png", 64);
    const Terrain terrain = run.renderer.prepare_terrain(25, -10, 0);
    // An epoch of 2.5 s at 64 Hz has 160 samples and bins 0.4 Hz apart. The 80 kept bins run from
    // 0 to 79 * 0.4 = 31.6 Hz, although 40 Hz was asked for.
    const EpochGrid grid = EpochGrid::make(64, 2.5, 40);
    ASSERT_EQ(terrain.rows, grid.num_frequency_points);
    ASSERT_EQ(terrain.rows, 80);
    for (int i = 0; i < terrain.rows; ++i) EXPECT_EQ(terrain.frequency[i], bin_frequency(grid, i));
    EXPECT_NEAR(terrain.frequency.back(), 31.6, 1e-12);
}

// The still image: "Plotting Triangle Mesh", then "Image Generated"; the figure's
// size in pixels; the surface in jet colours over grey panes.
TEST(CreateSpectrogramImage, DrawsTheTerrainAndReports)
{
    // The messages and the colour checks must hold for both mesh modes; the text says "Triangle
    // Mesh" even when triangles is false.
    for (bool triangles : {true, false}) {
        SpectrogramRun run;
        run.renderer.create_spectrogram_image(25, {30, 45}, -10, 0, triangles);
        EXPECT_EQ(run.status.messages,
                  (Messages{{"Plotting Triangle Mesh", "info"}, {"Image Generated", "success"}}));
        const QImage image(QString::fromStdString(run.output().string()));
        ASSERT_EQ(image.size(), QSize(640, 360));
        // Counts are lower bounds on broad colour classes, not exact pixels, so small changes in
        // edge smoothing do not matter. The grey class stops below 250 to leave out a white
        // background.
        int dark_red = 0, dark_blue = 0, grey = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 100 && qGreen(p) < 40 && qBlue(p) < 40) ++dark_red;
                if (qBlue(p) > 100 && qRed(p) < 40 && qGreen(p) < 40) ++dark_blue;
                if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 200 && qRed(p) < 250) ++grey;
            }
        EXPECT_GT(dark_red, 50) << "the tone's ridge at the top colour";
        EXPECT_GT(dark_blue, 500) << "the floor below the colour range";
        EXPECT_GT(grey, 2000) << "the panes";
    }
}

// Preconditions reach the caller: nothing drawn, no message, no file.
TEST(CreateSpectrogramImage, UnguardedFailuresThrowWithoutAStatus)
{
    SpectrogramRun run;
    // Caught by hand because the text of the exception is checked too, which EXPECT_THROW does not
    // do.
    try {
        run.renderer.create_spectrogram_image(-1);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Requested start time predates the start of the file."),
                  std::string::npos);
    }
    run.renderer.eegData.reset();
    EXPECT_ANY_THROW(run.renderer.create_spectrogram_image(12));
    // This script is playable, so the exception has to come from the missing recording.
    CameraScript script = returning_script();
    EXPECT_ANY_THROW(run.renderer.create_spectrogram_animation(12, script));
    EXPECT_EQ(run.status.messages, Messages{});
    EXPECT_FALSE(fs::exists(run.output()));
}

TEST(CreateSpectrogramImage, EmptyColourRangeIsReportedAndNothingIsDrawn)
{
    // Only the minimum is raised. The single message also shows that the range is tested before
    // "Plotting Triangle Mesh" is sent.
    SpectrogramRun run;
    run.renderer.graphicsSettings.frequencyDomainParameters.min_db_power = 5;
    run.renderer.create_spectrogram_image(12);
    ASSERT_EQ(run.status.messages.size(), 1u);
    EXPECT_EQ(run.status.messages[0].second, "error");
    EXPECT_FALSE(fs::exists(run.output()));
}

// Played in order, run_spec_animation leaves the camera at the view that frame shows
// on its own: frame 60 at (67.45, -29.95), 121..179 at the end view, 301..360 back
// at the start view. Outside a run it is a misuse.
TEST(RunSpecAnimation, FollowsTheScriptFrameByFrame)
{
    SpectrogramRun run("flight.gif");
    // At 20 dpi this makes frames of 40 x 30 pixels, which keeps drawing 361 of them cheap.
    run.renderer.graphicsSettings.renderSettings.figure_size = {2, 1.5};
    run.renderer.graphicsSettings.renderSettings.dpi = 20;
    const CameraScript script = returning_script();
    // Reads the renderer's camera at each progress update, so seen[i] is the view of frame i.
    // value() throws if an update arrives when no run is active.
    struct Views : ProgressSink {
        const DSADisplay& renderer;
        std::vector<View> seen;
        explicit Views(const DSADisplay& r) : renderer(r) {}
        void set_bar_max(int64_t) override {}
        void update_bar(int64_t, int64_t) override { seen.push_back(renderer.spectrogram_view().value()); }
    } views(run.renderer);
    run.renderer.create_spectrogram_animation(25, script, -10, &views, 0, false);
    ASSERT_EQ(views.seen.size(), 361u);
    for (int64_t i = 0; i < script_total_frames(script); ++i) {
        const View& view = views.seen[static_cast<size_t>(i)];
        // Frame 60 is halfway through the first rotation: elevation 45 + 44.9 / 2 = 67.45, azimuth
        // 30 - 119.9 / 2 = -29.95.
        const View expected = view_at_frame(script, i);
        ASSERT_NEAR(view.elevation, expected.elevation, 1e-9) << i;
        ASSERT_NEAR(view.azimuth, expected.azimuth, 1e-9) << i;
        if (i == 60) {
            EXPECT_NEAR(view.elevation, 67.45, 1e-9);
            EXPECT_NEAR(view.azimuth, -29.95, 1e-9);
        }
        // These frames fall between the two rotations, so the view reached at frame 120 must stay
        // exactly as it was.
        if (i >= 121 && i <= 179) {
            ASSERT_EQ(view, (View{89.9, -89.9})) << i;
        }
        if (i >= 301) {
            ASSERT_EQ(view, (View{45, 30})) << i;
        }
    }
    EXPECT_FALSE(run.renderer.spectrogram_view());
    EXPECT_THROW(run.renderer.run_spec_animation(0), RunMisuse);
}

// The animation goes through save_animation without sound: every frame reported to
// the progress sink in order, the file written, "Complete" last.
TEST(CreateSpectrogramAnimation, SavesEveryFrameOfTheScript)
{
    SpectrogramRun run("terrain.gif");
    run.renderer.graphicsSettings.renderSettings.figure_size = {4, 3};
    run.renderer.graphicsSettings.renderSettings.dpi = 20;
    run.renderer.do_add_audio_to_animation = true;  // never used by the 3D animation
    // Frame ranges include both ends: 0 to 4 and 5 to 7 make the eight frames expected below.
    const CameraScript script = {{"rotate", 0, 4, View{45, 30}, View{60, -30}}, {"pause", 5, 7, {}, {}}};
    RecordingProgress progress;
    run.renderer.create_spectrogram_animation(12, script, -10, &progress, 0, false);
    EXPECT_EQ(progress.max, 8);
    EXPECT_EQ(progress.updates, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(fs::is_regular_file(run.output()));
    // The name is relative, so this looks in the working directory and not in run.dir.
    EXPECT_FALSE(fs::exists("temp_orvanta_video.mp4"));
    // front() and back() are undefined on an empty vector, so the test must stop here if nothing
    // was sent.
    ASSERT_FALSE(run.status.messages.empty());
    EXPECT_EQ(run.status.messages.front(), (Messages::value_type{"Plotting Triangle Mesh", "info"}));
    EXPECT_EQ(run.status.messages.back(), (Messages::value_type{"Complete", "success"}));
    EXPECT_FALSE(run.renderer.spectrogram_view()) << "the run ends with the call";
}

// Another ending meets save_animation's error only after the figure is built.
TEST(CreateSpectrogramAnimation, UnsupportedEndingIsReportedAfterPlotting)
{
    SpectrogramRun run("terrain.avi");
    // The "except" message is recorded by this broadcaster, not raised; an exception leaving the
    // call would fail the test.
    run.renderer.create_spectrogram_animation(12, returning_script());
    EXPECT_EQ(run.status.messages,
              (Messages{{"Plotting Triangle Mesh", "info"},
                        {"ERROR: avi is not a valid output file format for animations", "except"}}));
    EXPECT_FALSE(fs::exists(run.output()));
}

// An empty script has no frames to play. The absence of any message shows that it is refused
// before plotting is announced.
TEST(CreateSpectrogramAnimation, UnplayableScriptThrowsBeforeDrawing)
{
    SpectrogramRun run("terrain.gif");
    EXPECT_THROW(run.renderer.create_spectrogram_animation(12, CameraScript{}), std::runtime_error);
    EXPECT_EQ(run.status.messages, Messages{});
}
