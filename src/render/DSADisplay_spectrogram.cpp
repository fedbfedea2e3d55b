// The 3D spectrogram: the terrain of the slow window seen from one view, or from a
// camera that follows a script.
#include <memory>
#include <stdexcept>

#include "figure/FigureImage.h"
#include "figure/StillExport.h"
#include "media/Animation.h"
#include "plot3d/Axes3D.h"
#include "plot3d/PaintedAheadFigure.h"
#include "plot3d/SpectrogramFigure.h"
#include "render/AnimationRuns.h"
#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "report/ProgressSink.h"

namespace {

// The 3D axes around the terrain, built once: a frame only moves the camera. The
// grid surface of an animation is thinned to at most 50 lines per axis, as a
// plotting library samples grid surfaces when given no strides; the still image
// draws every row and column.
std::unique_ptr<Axes3D> make_terrain_axes(const Terrain& terrain, const DSADisplay& renderer,
                                          double height_floor, bool do_triangle_mesh, bool thin_grid)
{
    const FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    const HeightLimits colour_limits =
        terrain_colour_limits(freq.min_db_power, freq.max_db_power, height_floor);
    const AxesLimits limits = terrain_limits(terrain);
    const SurfaceKind kind = do_triangle_mesh ? SurfaceKind::triangles : SurfaceKind::grid;
    const int row_stride = thin_grid ? default_surface_stride(terrain.rows) : 1;
    const int col_stride = thin_grid ? default_surface_stride(terrain.cols) : 1;
    Axes3DStyle style;
    style.label_pt = renderer.graphicsSettings.renderSettings.font_size;
    return std::make_unique<Axes3D>(
        SurfaceMesh3D::build(terrain, limits, colour_limits, kind, row_stride, col_stride), limits, style);
}

}  // namespace

Terrain DSADisplay::prepare_terrain(double time_min, double height_floor, int filter_size,
                                    const ProgressSink* progress) const
{
    const double start_time_seconds = time_min * 60.0;
    const FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    const DSAMatrix matrix =
        loaded_recording("the terrain")
            .get_dsa_frame(processingSettings.T_fast, processingSettings.T_slow, freq.max_plot_frequency,
                           start_time_seconds, processingSettings.channel_number,
                           processingSettings.spectral_estimate);
    TerrainParameters parameters;
    parameters.T_slow = processingSettings.T_slow;
    parameters.min_db_power = freq.min_db_power;
    parameters.height_floor = height_floor;
    parameters.filter_size = filter_size;
    return ::prepare_terrain(matrix, parameters, progress);
}

void DSADisplay::create_spectrogram_image(double time_min, View angle, double height_floor, int filter_size,
                                          bool do_triangle_mesh, const ProgressSink* progress)
{
    if (!check_colour_range(*this)) return;
    const Terrain terrain = prepare_terrain(time_min, height_floor, filter_size, progress);
    const RenderSettings& render = graphicsSettings.renderSettings;
    std::unique_ptr<Axes3D> axes = make_terrain_axes(terrain, *this, height_floor, do_triangle_mesh, false);
    external_broadcast("Plotting Triangle Mesh", "info");
    axes->view_init(angle.elevation, angle.azimuth);
    axes->set_raster_threads(PaintedAheadFigure::default_threads());
    SpectrogramFigure figure(*axes);
    export_still(figure, outputFileName, render.figure_size, render.dpi);
    external_broadcast("Image Generated", "success");
}

void DSADisplay::create_spectrogram_animation(double time_min, const CameraScript& script,
                                              double height_floor, ProgressSink* tk_progress_bar,
                                              int filter_size, bool do_triangle_mesh)
{
    try {
        check_camera_script(script);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    if (!check_colour_range(*this)) return;
    const Terrain terrain = prepare_terrain(time_min, height_floor, filter_size, tk_progress_bar);
    std::unique_ptr<Axes3D> axes = make_terrain_axes(terrain, *this, height_floor, do_triangle_mesh, true);
    external_broadcast("Plotting Triangle Mesh", "info");
    const View& first = *script.front().start;
    axes->view_init(first.elevation, first.azimuth);

    // Frames depend on their number alone, so they are painted ahead on several
    // threads; the frame step still moves the one camera, frame by frame.
    const RenderSettings& render = graphicsSettings.renderSettings;
    const int64_t total_frames = script_total_frames(script);
    PaintedAheadFigure figure(
        *axes, [&script](int64_t i) { return view_at_frame(script, i); }, total_frames,
        figure_pixels(render.figure_size, render.dpi), render.dpi);
    Animation animation;
    animation.figure = &figure;
    animation.frame_step = [this, &figure, tk_progress_bar](int64_t i) {
        // Between frames: a stop leaves the writer to remove what it had begun.
        throw_if_cancelled(tk_progress_bar);
        run_spec_animation(i);
        figure.set_frame(i);
    };
    animation.total_frames = total_frames;

    // The axes and script live only while this call saves.
    const auto scope = spectrogram_run_.begin(std::make_unique<SpectrogramAnimationRun>(*axes, script));
    save_animation(animation, tk_progress_bar, false, time_min, 0);
}

void DSADisplay::rotate_to_angle(Axes3D& axes, double i, double window, const View& start_angle,
                                 const View& end_angle)
{
    const View view = interpolate_view(i, window, start_angle, end_angle);
    axes.view_init(view.elevation, view.azimuth);
}

void DSADisplay::run_spec_animation(int64_t i)
{
    const SpectrogramAnimationRun& run = spectrogram_run_.get("run_spec_animation");
    const CameraScene* scene = scene_for_frame(run.script, i);
    if (!scene || scene->function != "rotate") return;
    rotate_to_angle(run.axes, static_cast<double>(i - scene->begin),
                    static_cast<double>(scene->end - scene->begin), *scene->start, *scene->stop);
}

std::optional<View> DSADisplay::spectrogram_view() const
{
    if (!spectrogram_run_.active()) return std::nullopt;
    return spectrogram_run_.get("spectrogram_view").axes.view();
}
