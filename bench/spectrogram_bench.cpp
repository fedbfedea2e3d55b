// 3D spectrogram speed on the 60-minute sample from minute 20 (the default 20-minute
// window, 101 x 480 terrain): one still at 1080p per surface kind, the STL, the
// 361-frame camera animations to MP4 at 1080p, and ffmpeg encoding the same 361 raw
// frames alone (same encoder arguments) for the ratio.
//
//   build/bench/spectrogram_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// ORVANTA_SPECTROGRAM_LOOK=<folder> writes stills from several views at 360p, 1080p
// and 4K, an STL of each kind, and both animations there, then stops.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "figure/JetColormap.h"
#include "plot3d/Axes3D.h"
#include "plot3d/SpectrogramFigure.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"
#include "support/MediaBench.h"
#include "support/QtBenchMain.h"

namespace fs = std::filesystem;

namespace {

// Minute of the recording handed to every still, STL, animation and terrain in these benchmarks,
// so their times all refer to the same stretch of data.
constexpr double kStartMin = 20;

// The 3D tab's returning script with its default views.
CameraScript tab_script(bool reset = true)
{
    // The first number of a View is its height angle (look() calls {-30, 45} "below"), so the
    // flight climbs from 45 to 89.9 while the second angle swings from 30 to -89.9.
    const View start{45, 30}, stop{89.9, -89.9};
    // Frame numbers are inclusive. Frames 0 to 120 go from start to stop, 121 to 179 have no entry
    // of their own, 180 to 300 go back and 301 to 360 rest. That makes 361 frames, the number
    // written out in the benchmarks below, so a change to the last frame here must be made there
    // too.
    CameraScript script{{"rotate", 0, 120, start, stop}};
    if (reset) {
        script.push_back({"rotate", 180, 300, stop, start});
        script.push_back({"pause", 301, 360, std::nullopt, std::nullopt});
    }
    return script;
}

// What a benchmark needs before its timed loop: the loaded sample, the ffmpeg path and a temporary
// folder for the outputs. Keep only one alive at a time within a process: the folder name depends
// on the process id alone, so the destructor of one would delete the files of the other.
struct Setup {
    DSADisplay display;
    NoProgress progress;
    fs::path folder;
    // The figure is 16 x 9 inches, so dpi sets the pixels: 120 gives 1920 x 1080, 40 gives 640 x
    // 360 and 240 gives 3840 x 2160.
    explicit Setup(int dpi = 120)
    {
        display.load_eeg_data(std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf");
        // ffmpeg_on_path() returns an empty string when it finds none; the benchmarks that encode
        // test for that before they start.
        display.set_ffmpeg_location(ffmpeg_on_path());
        display.graphicsSettings.renderSettings.figure_size = {16, 9};
        display.graphicsSettings.renderSettings.dpi = dpi;
        folder = fs::temp_directory_path() / ("orvanta-spectrogram-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    // Everything written through output() goes with the folder, which is why look() sets
    // outputFileName to its own folder instead.
    ~Setup() { fs::remove_all(folder); }
    void output(const std::string& name) { display.outputFileName = (folder / name).string(); }
};

// Argument 1 draws the triangulated surface, 0 the grid. The recording is loaded by Setup ahead of
// the loop, so the time is that of create_spectrogram_image alone, overwriting one file on each
// pass.
void BM_StillPNG_1080p(benchmark::State& state)
{
    Setup s;
    s.output("still.png");
    const bool triangles = state.range(0) != 0;
    for (auto _ : state) s.display.create_spectrogram_image(kStartMin, {45, 30}, -10, 0, triangles);
    state.SetLabel(triangles ? "triangulated" : "grid");
}

// Here the argument chooses the shape of the STL, not the surface kind: 0 writes the open surface,
// 1 the closed solid.
void BM_STL(benchmark::State& state)
{
    Setup s;
    s.output("terrain.stl");
    const bool solid = state.range(0) != 0;
    for (auto _ : state) s.display.create_stl_file(kStartMin, -10, 0, solid);
    state.SetLabel(solid ? "closed solid" : "open surface");
}

// The whole path from terrain to finished MP4. It is registered on real time because worker
// threads and the ffmpeg process do much of the work, and the CPU time of the benchmark's own
// thread would leave that out.
void BM_AnimationMP4_1080p(benchmark::State& state)
{
    Setup s;
    // SkipWithError only marks the run, so the return is needed to keep the animation from being
    // started without an encoder.
    if (s.display.ffmpeg_location().empty()) {
        state.SkipWithError("no ffmpeg on PATH");
        return;
    }
    s.output("animation.mp4");
    const bool triangles = state.range(0) != 0;
    for (auto _ : state)
        s.display.create_spectrogram_animation(kStartMin, tab_script(), -10, &s.progress, 0, triangles);
    state.SetLabel(triangles ? "triangulated" : "grid");
    // One iteration makes 361 frames, so the items per second in the report read as frames per
    // second.
    state.SetItemsProcessed(state.iterations() * 361);
}

// ffmpeg encoding 361 raw 1080p frames of the triangulated animation from a file.
void BM_FfmpegAlone_1080p(benchmark::State& state)
{
    Setup s;
    if (s.display.ffmpeg_location().empty()) {
        state.SkipWithError("no ffmpeg on PATH");
        return;
    }
    // At 4 bytes a pixel a frame takes 1920 x 1080 x 4 = 8,294,400 bytes, so the 361 frames need
    // about 3 GB in the temporary folder until Setup removes it.
    const fs::path raw = s.folder / "frames.bgr0";
    {
        // The inner block ends before the timed loop so that the stream is flushed and closed, and
        // the terrain freed, by the time ffmpeg reads the file.
        const Terrain terrain = s.display.prepare_terrain(kStartMin, -10, 0);
        const AxesLimits limits = terrain_limits(terrain);
        Axes3D axes(
            SurfaceMesh3D::build(terrain, limits, terrain_colour_limits(-40, 5, -10), SurfaceKind::triangles),
            limits, Axes3DStyle{});
        // The figure draws from axes and does not keep a view of its own: set_view on axes changes
        // what the next render_figure shows. The axes must therefore outlive the figure.
        SpectrogramFigure figure(axes);
        const CameraScript script = tab_script();
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 361; ++i) {
            axes.set_view(view_at_frame(script, i));
            const QImage frame = render_figure(figure, QSize(1920, 1080), 120);
            // The frame can go out as one block because rows of 32-bit pixels have no padding:
            // 1920 x 4 = 7680 bytes follow each other directly, as a raw video reader expects.
            out.write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
        }
    }
    for (auto _ : state) {
        // Only this call is timed. The size has to match the QSize the frames were painted with,
        // since a raw file carries no dimensions.
        const std::string error =
            encode_raw_alone(s.display.ffmpeg_location(), raw, 1920, 1080, 30, s.folder / "alone.mp4");
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 361);
}

// One frame of the animation alone (the terrain built once, outside the loop), from
// the flight's first frames on (as many as the iterations: the first views cost most).
void BM_PaintFrame_1080p(benchmark::State& state)
{
    Setup s;
    const Terrain terrain = s.display.prepare_terrain(kStartMin, -10, 0);
    const AxesLimits limits = terrain_limits(terrain);
    const bool triangles = state.range(0) != 0;
    // The triangulated surface uses every cell, while the grid is thinned by a default stride
    // worked out for rows and columns separately. The two arguments thus differ in mesh size as
    // well as in kind.
    const int stride_rows = triangles ? 1 : default_surface_stride(terrain.rows);
    const int stride_cols = triangles ? 1 : default_surface_stride(terrain.cols);
    Axes3D axes(SurfaceMesh3D::build(terrain, limits, terrain_colour_limits(-40, 5, -10),
                                     triangles ? SurfaceKind::triangles : SurfaceKind::grid, stride_rows,
                                     stride_cols),
                limits, Axes3DStyle{});
    SpectrogramFigure figure(axes);
    const CameraScript script = tab_script();
    int64_t i = 0;
    for (auto _ : state) {
        // The count wraps after frame 360 back to frame 0. The library picks the number of
        // iterations, so 50 of them would average frames 0 to 49 only; BM_PaintFlight_1080p covers
        // the whole flight.
        axes.set_view(view_at_frame(script, i++ % 361));
        const QImage frame = render_figure(figure, QSize(1920, 1080), 120);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(triangles ? "triangulated" : "grid (thinned)");
}

// The 361 frames of the flight painted in order on one thread: the CPU time that the
// workers spend on the flight (per frame: divide by 361).
void BM_PaintFlight_1080p(benchmark::State& state)
{
    Setup s;
    const Terrain terrain = s.display.prepare_terrain(kStartMin, -10, 0);
    const AxesLimits limits = terrain_limits(terrain);
    Axes3D axes(
        SurfaceMesh3D::build(terrain, limits, terrain_colour_limits(-40, 5, -10), SurfaceKind::triangles),
        limits, Axes3DStyle{});
    SpectrogramFigure figure(axes);
    const CameraScript script = tab_script();
    // A single iteration is the complete flight, and mesh building stays outside it. Without
    // UseRealTime the rate is taken from this thread's CPU time.
    for (auto _ : state)
        for (int i = 0; i < 361; ++i) {
            axes.set_view(view_at_frame(script, i));
            const QImage frame = render_figure(figure, QSize(1920, 1080), 120);
            benchmark::DoNotOptimize(frame.constBits());
        }
    state.SetItemsProcessed(state.iterations() * 361);
    state.SetLabel("triangulated, 361 frames");
}

// An STL file read back from its bytes and drawn with jet by height, for a look at
// what a viewer would show.
void render_stl_back(const fs::path& stl, const fs::path& png, View view)
{
    std::ifstream in(stl, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t count = 0;
    // A binary STL has an 80-byte header, a 32-bit triangle count, then 50 bytes per triangle.
    std::memcpy(&count, bytes.data() + 80, 4);
    std::vector<float> corners(static_cast<size_t>(count) * 9);
    // Each record starts with a 12-byte normal, which is skipped; the next 36 bytes are nine
    // floats, x, y and z of three corners. Triangle 1 has its corners at 84 + 50 + 12 = 146, which
    // is not a multiple of 4, hence memcpy and not a float pointer into the bytes.
    for (uint32_t t = 0; t < count; ++t) std::memcpy(&corners[t * 9], bytes.data() + 84 + t * 50 + 12, 36);
    // The limits start inside out, so the first corner replaces both ends of each axis.
    AxesLimits limits{1e9, -1e9, 1e9, -1e9, 1e9, -1e9};
    for (size_t k = 0; k < corners.size(); k += 3) {
        limits.x_lo = std::min<double>(limits.x_lo, corners[k]),
        limits.x_hi = std::max<double>(limits.x_hi, corners[k]);
        limits.y_lo = std::min<double>(limits.y_lo, corners[k + 1]);
        limits.y_hi = std::max<double>(limits.y_hi, corners[k + 1]);
        limits.z_lo = std::min<double>(limits.z_lo, corners[k + 2]);
        limits.z_hi = std::max<double>(limits.z_hi, corners[k + 2]);
    }
    SurfaceMesh3D mesh;
    // A second pass, because to_box needs the final limits. STL triangles share no corners, so
    // each one adds three vertices of its own: triangle 2 uses vertices 6, 7 and 8.
    for (uint32_t t = 0; t < count; ++t) {
        double mean = 0;
        for (int v = 0; v < 3; ++v) {
            const float* c = &corners[t * 9 + v * 3];
            mesh.vertices.push_back(limits.to_box(c[0], c[1], c[2]));
            mean += c[2] / 3;
        }
        mesh.triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
        // One colour per triangle, from the mean height of its corners on a scale from 10 to 55:
        // corners at 10, 20 and 30 give 20, a little over a fifth of the way up.
        mesh.colours.push_back(jet_rgb(mean, 10, 55));
    }
    Axes3DStyle style;
    style.x_label = "x";
    style.y_label = "y";
    style.z_label = "z";
    Axes3D axes(std::move(mesh), limits, style);
    axes.set_view(view);
    SpectrogramFigure figure(axes);
    // 1280 x 720 at 80 dpi is again 16 x 9 inches, so text and lines keep the proportions of the
    // other stills.
    render_figure(figure, QSize(1280, 720), 80).save(QString::fromStdString(png.string()));
}

// Writes the pictures meant for the eye, not for timing, into a folder that stays.
void look(const fs::path& folder)
{
    fs::create_directories(folder);
    const struct {
        const char* name;
        View view;
    } views[] = {{"start", {45, 30}},
                 {"end", {89.9, -89.9}},
                 {"default", {30, 45}},
                 {"below", {-30, 45}},
                 {"side", {5, -90}}};
    const struct {
        const char* name;
        int dpi;
    } sizes[] = {{"360p", 40}, {"1080p", 120}, {"4k", 240}};
    // Five views, two surface kinds and three sizes make 30 stills, named like start-360p-tri.png.
    // The Setup of each size is destroyed before the next is built, as their shared folder name
    // requires.
    for (const auto& size : sizes) {
        Setup s(size.dpi);
        for (const auto& v : views)
            for (bool triangles : {true, false}) {
                s.display.outputFileName = (folder / (std::string(v.name) + "-" + size.name +
                                                      (triangles ? "-tri" : "-grid") + ".png"))
                                               .string();
                s.display.create_spectrogram_image(kStartMin, v.view, -10, 0, triangles);
            }
    }
    Setup s;
    s.display.outputFileName = (folder / "terrain.stl").string();
    s.display.create_stl_file(kStartMin, -10, 0, false);
    s.display.outputFileName = (folder / "solid.stl").string();
    s.display.create_stl_file(kStartMin, -10, 0, true);
    // Reads the files just written above, so these calls must follow both create_stl_file calls.
    render_stl_back(folder / "terrain.stl", folder / "terrain-stl-back.png", {30, -60});
    render_stl_back(folder / "solid.stl", folder / "solid-stl-back.png", {20, -120});
    render_stl_back(folder / "solid.stl", folder / "solid-stl-below.png", {-35, -60});
    s.display.outputFileName = (folder / "still.svg").string();
    s.display.create_spectrogram_image(kStartMin, {30, 45}, -10, 0, true);
    s.display.outputFileName = (folder / "still.pdf").string();
    s.display.create_spectrogram_image(kStartMin, {30, 45}, -10, 0, true);
    // Setting ORVANTA_SPECTROGRAM_NO_VIDEO to anything, even an empty value, leaves out the two
    // animations.
    if (!s.display.ffmpeg_location().empty() && !std::getenv("ORVANTA_SPECTROGRAM_NO_VIDEO")) {
        s.display.outputFileName = (folder / "animation-tri.mp4").string();
        s.display.create_spectrogram_animation(kStartMin, tab_script(), -10, &s.progress, 0, true);
        s.display.outputFileName = (folder / "animation-grid.mp4").string();
        s.display.create_spectrogram_animation(kStartMin, tab_script(), -10, &s.progress, 0, false);
    }
}

}  // namespace

BENCHMARK(BM_PaintFrame_1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFlight_1080p)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StillPNG_1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_STL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegAlone_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// One iteration per repetition, as a single pass already covers 361 frames; spread comes from
// --benchmark_repetitions.
BENCHMARK(BM_AnimationMP4_1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // The callback runs once the Qt application exists, which drawing needs, and before the
    // benchmarks. Returning true ends the program there; false lets the benchmarks run.
    return qt_benchmark_main(argc, argv, [] {
        const char* folder = std::getenv("ORVANTA_SPECTROGRAM_LOOK");
        if (folder) look(folder);
        return folder != nullptr;
    });
}
