// "Generate 3D Spectrogram" over the tab's fields as typed: the camera scripts played
// frame by frame, the read order for each ending, the negated floor, the closed solid,
// what reaches the still and the animation, and the ending that is not handled.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot3d/Axes3D.h"
#include "render/DSADisplay.h"
#include "render/SpectrogramRequest.h"
#include "render/WindowFields.h"
#include "report/ProgressSink.h"
#include "settings/FieldText.h"
#include "support/BinarySTL.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestNoise.h"

namespace fs = std::filesystem;

namespace {
using Messages = RecordingBroadcaster::Messages;

// 45 s at 256 Hz: a 10 Hz tone over a deterministic noise, so that the terrain has
// cells above and below either floor the tests use.
std::unique_ptr<EEGArray> make_recording()
{
    LcgNoise random(12345);
    return synthetic_recording(256, 256 * 45, 4, [&random](int, size_t i) {
        const double noise = (random.unit() - 0.5) * 0.004;
        return 0.02 * std::sin(2 * M_PI * 10 * static_cast<double>(i) / 256) + noise;
    });
}

struct Press {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit Press(const std::string& output, bool loaded = true)
    {
        if (loaded) renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        renderer.outputFileName = (dir / output).string();
        renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
        renderer.graphicsSettings.renderSettings.dpi = 20;
        renderer.processingSettings.T_slow = 30;  // 12 epochs of 2.5 s
    }
    fs::path output() const { return renderer.outputFileName; }
};

SpectrogramRequest request_at(const std::string& start_time)
{
    SpectrogramRequest request;
    request.start_time = start_time;
    return request;
}

// The request's text of each number field, by the field's label.
std::string& field(SpectrogramRequest& r, std::string_view label)
{
    if (label == kStartElevationLabel) return r.start_elevation;
    if (label == kStartAzimuthLabel) return r.start_azimuth;
    if (label == kEndElevationLabel) return r.end_elevation;
    if (label == kEndAzimuthLabel) return r.end_azimuth;
    if (label == kStartTimeLabel) return r.start_time;
    if (label == kFloorHeightLabel) return r.floor_height;
    if (label == kSmoothingRadiusLabel) return r.smoothing_radius;
    throw std::logic_error("no field " + std::string(label));
}

// Records the camera of the running 3D animation after each frame step.
struct ViewsPerFrame : ProgressSink {
    const DSADisplay& renderer;
    std::vector<View> views;
    explicit ViewsPerFrame(const DSADisplay& r) : renderer(r) {}
    void set_bar_max(int64_t) override {}
    void update_bar(int64_t, int64_t) override { views.push_back(renderer.spectrogram_view().value()); }
};

// The view each frame of `script` shows, played as the animation plays it: frame by
// frame in order through run_spec_animation, from the first scene's start view. The
// renderer's frame-independent view_at_frame must agree at every frame.
std::vector<View> played_views(const CameraScript& script)
{
    TempDir dir;
    DSADisplay renderer;
    renderer.eegData = make_recording();
    renderer.processingSettings.T_slow = 30;
    renderer.outputFileName = (dir / "flight.gif").string();
    renderer.graphicsSettings.renderSettings.figure_size = {2, 1.5};
    renderer.graphicsSettings.renderSettings.dpi = 20;
    ViewsPerFrame played(renderer);
    renderer.create_spectrogram_animation(0.5, script, -10, &played, 0, false);
    EXPECT_FALSE(renderer.spectrogram_view()) << "the run ends with the call";
    for (size_t i = 0; i < played.views.size(); ++i) {
        const View independent = view_at_frame(script, static_cast<int64_t>(i));
        EXPECT_NEAR(independent.elevation, played.views[i].elevation, 1e-12) << i;
        EXPECT_NEAR(independent.azimuth, played.views[i].azimuth, 1e-12) << i;
    }
    return played.views;
}

void expect_view(const View& got, const View& want, int frame)
{
    EXPECT_NEAR(got.elevation, want.elevation, 1e-12) << "frame " << frame;
    EXPECT_NEAR(got.azimuth, want.azimuth, 1e-12) << "frame " << frame;
}

const std::vector<std::string_view> kAllFields = {
    kStartElevationLabel, kStartAzimuthLabel, kEndElevationLabel,   kEndAzimuthLabel,
    kStartTimeLabel,      kFloorHeightLabel,  kSmoothingRadiusLabel};
}  // namespace

TEST(SpectrogramRequest, InitialRequestIsTheTabAsBuilt)
{
    const SpectrogramRequest r = initial_spectrogram_request(DSADisplay());
    EXPECT_EQ(r.start_azimuth, "30");
    EXPECT_EQ(r.start_elevation, "45");
    EXPECT_EQ(r.end_azimuth, "-89.9");
    EXPECT_EQ(r.end_elevation, "89.9");
    EXPECT_EQ(r.floor_height, "10");
    EXPECT_EQ(r.smoothing_radius, "0");
    EXPECT_EQ(r.start_time, "20.0");
    EXPECT_FALSE(r.no_angle_reset || r.use_triangle_mesh || r.closed_solid);
}

TEST(SpectrogramScript, TheReturningScriptHas361FramesThatTurnHoldTurnBackAndHold)
{
    const View start{45, 30}, end{89.9, -89.9};
    const CameraScript script = get_spectrogram_animation_script(start, end);
    ASSERT_EQ(script.size(), 3u);
    const struct {
        const char* function;
        int64_t begin, end;
        std::optional<View> start, stop;
    } scenes[] = {
        {"rotate", 0, 120, start, end}, {"rotate", 180, 300, end, start}, {"pause", 301, 360, {}, {}}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(script[k].function, scenes[k].function) << k;
        EXPECT_EQ(script[k].begin, scenes[k].begin) << k;
        EXPECT_EQ(script[k].end, scenes[k].end) << k;
        EXPECT_EQ(script[k].start, scenes[k].start) << k;
        EXPECT_EQ(script[k].stop, scenes[k].stop) << k;
    }

    const std::vector<View> views = played_views(script);
    ASSERT_EQ(views.size(), 361u);
    expect_view(views[0], start, 0);
    expect_view(views[60], {67.45, -29.95}, 60);
    for (int i = 120; i <= 180; ++i) expect_view(views[i], end, i);
    expect_view(views[240], {67.45, -29.95}, 240);
    for (int i = 300; i <= 360; ++i) expect_view(views[i], start, i);
    // The turn is straight on the numbers: the azimuth falls by 119.9 over 120 frames.
    for (int i = 1; i <= 120; ++i)
        EXPECT_NEAR(views[i].azimuth - views[i - 1].azimuth, -119.9 / 120, 1e-9) << i;
}

TEST(SpectrogramScript, WithoutResetTheCameraStopsAtTheEndViewAfter121Frames)
{
    const CameraScript script = get_spectrogram_animation_script({45, 30}, {89.9, -89.9}, false);
    ASSERT_EQ(script.size(), 1u);
    const std::vector<View> views = played_views(script);
    ASSERT_EQ(views.size(), 121u);
    expect_view(views[0], {45, 30}, 0);
    expect_view(views[60], {67.45, -29.95}, 60);
    expect_view(views[120], {89.9, -89.9}, 120);
}

TEST(SpectrogramScript, EqualViewsNeverMoveTheCamera)
{
    for (const bool reset : {true, false}) {
        const View view{-20, 135};
        const std::vector<View> views = played_views(get_spectrogram_animation_script(view, view, reset));
        EXPECT_EQ(views.size(), reset ? 361u : 121u);
        // start (1 - f) + f stop may differ from the view in its last bit, no more.
        for (size_t i = 0; i < views.size(); ++i) expect_view(views[i], view, static_cast<int>(i));
    }
}

// Every field starts unreadable; each press must stop at the next field in the
// ending's order, which is then mended. A field the ending does not read stays
// unreadable to the end, so reading it would show.
TEST(SubmitSpectrogram, EachEndingReadsItsFieldsInOrderAndStopsAtTheFirstBadOne)
{
    const std::vector<std::string_view> animation = {
        kStartElevationLabel, kStartAzimuthLabel, kEndElevationLabel,   kEndAzimuthLabel,
        kStartTimeLabel,      kFloorHeightLabel,  kSmoothingRadiusLabel};
    const std::vector<std::string_view> still = {kStartElevationLabel, kStartAzimuthLabel, kStartTimeLabel,
                                                 kFloorHeightLabel, kSmoothingRadiusLabel};
    const std::vector<std::string_view> start_view_only = {kStartElevationLabel, kStartAzimuthLabel};
    const struct {
        const char* output;
        std::vector<std::string_view> order;
    } cases[] = {{"a.mp4", animation},  {"a.GIF", animation},       {"a.png", still},
                 {"a.jpg", still},      {"a.pdf", still},           {"a.svg", still},
                 {"a.STL", still},      {"a.csv", start_view_only}, {"a.stl.txt", start_view_only},
                 {"a", start_view_only}};
    for (const auto& c : cases) {
        // No recording: a press that gets past its fields stops at the recording.
        Press press(c.output, false);
        SpectrogramRequest request;
        for (std::string_view label : kAllFields) field(request, label) = std::string(1, 'x');
        request.smoothing_radius = "1.5";  // a number, but not a whole one
        for (std::string_view expected : c.order) {
            try {
                submit_spectrogram(press.renderer, request, nullptr);
                ADD_FAILURE() << c.output << ": no field refused, expected " << expected;
                break;
            } catch (const FieldError& e) {
                EXPECT_EQ(e.label(), expected) << c.output;
                field(request, e.label()) = "1";
            }
        }
        EXPECT_TRUE(press.status.messages.empty()) << c.output;
        if (c.order.size() == 2) {
            submit_spectrogram(press.renderer, request, nullptr);
            const std::string message =
                "File ending '." + press.renderer.get_ouput_file_ending() + "' is not supported.";
            EXPECT_EQ(press.status.messages, (Messages{{message, "error"}})) << c.output;
        } else {
            // Not a field: the operation's own error at its first use of the recording.
            try {
                submit_spectrogram(press.renderer, request, nullptr);
                ADD_FAILURE() << c.output << ": ran without a recording";
            } catch (const FieldError& e) {
                ADD_FAILURE() << c.output << ": read " << e.label() << " again";
            } catch (const std::exception&) {
            }
            // It stops before anything is drawn or reported.
            EXPECT_TRUE(press.status.messages.empty()) << c.output;
        }
        EXPECT_TRUE(fs::is_empty(press.dir.path())) << c.output;
    }
}

// The field says how far below min_db_power the floor lies, so raising it by 15
// lifts every height by 15 (down to the clamp at 0).
TEST(SubmitSpectrogram, TheFloorHeightIsPassedNegated)
{
    const auto heights_with_floor = [](const std::string& floor_height) {
        Press press("terrain.stl");
        SpectrogramRequest request = request_at("0.5");
        request.floor_height = floor_height;
        submit_spectrogram(press.renderer, request, nullptr);
        EXPECT_EQ(press.status.messages, (Messages{{"STL Ouput Written", "success"}}));
        std::vector<float> z;
        for (const auto& triangle : BinarySTL::read(press.output()).triangles)
            for (const auto& vertex : triangle) z.push_back(vertex[2]);
        return z;
    };
    const std::vector<float> low = heights_with_floor("-5");   // floor at -35 dB
    const std::vector<float> high = heights_with_floor("10");  // floor at -50 dB
    // 101 bins by 12 epochs: 2 x 100 x 11 triangles.
    ASSERT_EQ(low.size(), 3u * 2200);
    ASSERT_EQ(high.size(), low.size());
    int lifted = 0, clamped = 0;
    for (size_t k = 0; k < low.size(); ++k) {
        EXPECT_NEAR(low[k], std::max(0.0f, high[k] - 15), 1e-3) << k;
        lifted += low[k] > 0;
        clamped += high[k] > 0 && low[k] == 0;
    }
    EXPECT_GT(lifted, 0);
    EXPECT_GT(clamped, 0);
}

TEST(SubmitSpectrogram, ClosedSolidAddsWallsAndABaseToTheSameTopSurface)
{
    Press open("open.stl"), solid("solid.stl");
    SpectrogramRequest request = request_at("0.5");
    submit_spectrogram(open.renderer, request, nullptr);
    request.closed_solid = true;
    request.use_triangle_mesh = true;  // no part in the STL
    submit_spectrogram(solid.renderer, request, nullptr);
    const BinarySTL top = BinarySTL::read(open.output());
    const BinarySTL closed = BinarySTL::read(solid.output());
    ASSERT_EQ(top.triangles.size(), 2200u);
    ASSERT_GT(closed.triangles.size(), top.triangles.size());
    // The open surface is the closed one's top.
    auto top_sorted = top.triangles, closed_sorted = closed.triangles;
    std::sort(top_sorted.begin(), top_sorted.end());
    std::sort(closed_sorted.begin(), closed_sorted.end());
    EXPECT_TRUE(
        std::includes(closed_sorted.begin(), closed_sorted.end(), top_sorted.begin(), top_sorted.end()));
    float lowest = 0;
    for (const auto& triangle : closed.triangles)
        for (const auto& vertex : triangle) lowest = std::min(lowest, vertex[2]);
    EXPECT_EQ(lowest, -1.0f);
}

// The press must pass the start view elevation first, the negated floor, the
// smoothing and the mesh box: its image is the one the operation draws from them.
TEST(SubmitSpectrogram, AStillIsTheImageOfTheStartViewTheFloorTheSmoothingAndTheSurfaceKind)
{
    const auto image = [](const std::string& name, const auto& draw) {
        Press press(name);
        draw(press.renderer);
        return QImage(QString::fromStdString(press.output().string()));
    };
    for (const bool mesh : {false, true}) {
        const QImage pressed = image("pressed.png", [&](DSADisplay& renderer) {
            SpectrogramRequest request = request_at("0.5");
            request.start_elevation = "20";
            request.start_azimuth = "60";
            request.floor_height = "4";
            request.smoothing_radius = "1";
            request.use_triangle_mesh = mesh;
            submit_spectrogram(renderer, request, nullptr);
        });
        const QImage direct = image("direct.png", [&](DSADisplay& renderer) {
            renderer.create_spectrogram_image(0.5, View{20, 60}, -4, 1, mesh);
        });
        const QImage swapped = image("swapped.png", [&](DSADisplay& renderer) {
            renderer.create_spectrogram_image(0.5, View{60, 20}, -4, 1, mesh);
        });
        const QImage other_kind = image("kind.png", [&](DSADisplay& renderer) {
            renderer.create_spectrogram_image(0.5, View{20, 60}, -4, 1, !mesh);
        });
        ASSERT_FALSE(pressed.isNull());
        EXPECT_EQ(pressed, direct) << mesh;
        EXPECT_NE(pressed, swapped) << mesh;
        EXPECT_NE(pressed, other_kind) << mesh;
    }
}

namespace {
struct FrameCount : ProgressSink {
    int64_t max = -1, updates = 0;
    void set_bar_max(int64_t n) override { max = n; }
    void update_bar(int64_t, int64_t) override { ++updates; }
};
}  // namespace

TEST(SubmitSpectrogram, AnAnimationHas361FramesOr121WithoutTheReturnLeg)
{
    for (const bool no_reset : {false, true}) {
        Press press("flight.gif");
        SpectrogramRequest request = request_at("0.5");
        request.no_angle_reset = no_reset;
        FrameCount progress;
        submit_spectrogram(press.renderer, request, &progress);
        const int64_t frames = no_reset ? 121 : 361;
        EXPECT_EQ(progress.max, frames);
        EXPECT_EQ(progress.updates, frames);
        ASSERT_FALSE(press.status.messages.empty());
        EXPECT_EQ(press.status.messages.back(), (Messages::value_type{"Complete", "success"}));
        EXPECT_GT(fs::file_size(press.output()), 0u);
    }
}

TEST(SubmitSpectrogram, AStillIsDrawnFromTheStartViewAtTheFiguresSize)
{
    for (const char* output : {"terrain.png", "terrain.JPG"}) {
        Press press(output);
        SpectrogramRequest request = request_at("0.5");
        request.end_elevation = request.end_azimuth = "unused";
        submit_spectrogram(press.renderer, request, nullptr);
        EXPECT_EQ(press.status.messages,
                  (Messages{{"Plotting Triangle Mesh", "info"}, {"Image Generated", "success"}}))
            << output;
        EXPECT_EQ(QImage(QString::fromStdString(press.output().string())).size(), QSize(320, 180)) << output;
    }
}
