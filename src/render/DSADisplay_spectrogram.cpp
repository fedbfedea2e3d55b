// The 3D spectrogram: the terrain of the slow window seen from one view, or from a
// camera that follows a script.
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "figure/FigureImage.h"
#include "figure/StillExport.h"
#include "media/Animation.h"
#include "plot3d/Axes3D.h"
#include "plot3d/PaintedAheadFigure.h"
#include "plot3d/SpectrogramFigure.h"
#include "recording/WindowEpochs.h"
#include "render/AnimationRuns.h"
#include "render/ClockAxes.h"
#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "render/DbRangeChoice.h"
#include "report/ProgressSink.h"
#include "spectral/EpochGrid.h"

namespace {

// Seconds from the first sample to the oldest epoch of the window ending at time_min.
double window_start_s(const DSADisplay& r, double time_min)
{
    const ProcessingSettings& ps = r.processingSettings;
    const ChannelEpochs epochs = channel_epochs(*r.eegData, ps.channel_number, ps.T_fast);
    const int64_t columns = static_cast<int64_t>(ps.T_slow / ps.T_fast);
    return static_cast<double>((dsa_window_end_epoch(epochs, time_min * 60.0) - columns) *
                               epochs.num_samples) /
           epochs.rate_hz;
}

AxisTickSet clock_tick_set(const ClockAxis& clock, double lo, double hi)
{
    AxisTickSet set;
    const std::vector<ClockTick> ticks = clock_ticks(clock, lo, hi);
    for (const ClockTick& tick : ticks) {
        set.values.push_back(tick.value);
        set.texts.push_back(tick.text);
    }
    if (ticks.size() > 1) set.step = ticks[1].value - ticks[0].value;
    return set;
}

// The 3D axes around the terrain, built once: a frame only moves the camera. The
// grid surface of an animation is thinned to at most 50 lines per axis, as a
// plotting library samples grid surfaces when given no strides; the still image
// draws every row and column.
std::unique_ptr<Axes3D> make_terrain_axes(const Terrain& terrain, const DSADisplay& renderer, double time_min,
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
    // Height 0 is the floor, min_db_power + height_floor dB: tick the dB each height is.
    const double floor_db = freq.min_db_power + height_floor;
    style.tick_makers[2] = [floor_db](double lo, double hi) { return offset_ticks(lo, hi, floor_db); };
    if (const auto clock = clock_axis_at(renderer, window_start_s(renderer, time_min))) {
        style.x_label = "time of day";
        style.tick_makers[0] = [clock = *clock](double lo, double hi) {
            return clock_tick_set(clock, lo, hi);
        };
    }
    return std::make_unique<Axes3D>(
        SurfaceMesh3D::build(terrain, limits, colour_limits, kind, row_stride, col_stride), limits, style);
}

// The terrain of the slow window ending at time_min, gap columns marked. `on_cells`,
// when given, sees the data cells in dB (smoothed, before the floor clips them) and may
// settle the colour range before the heights are taken from it.
Terrain build_terrain(const DSADisplay& r, double time_min, double height_floor, int filter_size,
                      const ProgressSink* progress,
                      const std::function<void(const std::vector<double>&)>& on_cells)
{
    const EEGArray& eeg = r.loaded_recording("the terrain");
    const ProcessingSettings& ps = r.processingSettings;
    const FrequencyDomainParameters& freq = r.graphicsSettings.frequencyDomainParameters;
    const double start_time_seconds = time_min * 60.0;
    const DSAMatrix matrix = eeg.get_dsa_frame(ps.T_fast, ps.T_slow, freq.max_plot_frequency,
                                               start_time_seconds, ps.channel_number, ps.spectral_estimate);
    const ChannelEpochs epochs = channel_epochs(eeg, ps.channel_number, ps.T_fast);
    const int64_t first_epoch = dsa_window_end_epoch(epochs, start_time_seconds) - matrix.cols;
    std::vector<double> db = terrain_db(matrix, filter_size, progress);
    if (on_cells) {
        DSAMatrix shown;
        shown.rows = matrix.rows;
        shown.cols = matrix.cols;
        shown.values = db;
        std::vector<double> cells;
        collect_data_cells(shown, data_epochs(eeg, epochs, first_epoch, matrix.cols), cells);
        on_cells(cells);
    }
    TerrainParameters parameters;
    parameters.T_slow = ps.T_slow;
    parameters.min_db_power = freq.min_db_power;
    parameters.height_floor = height_floor;
    parameters.filter_size = filter_size;
    Terrain terrain = terrain_of_db(std::move(db), matrix, parameters);
    terrain.no_data_columns = gap_epochs(eeg, epochs, first_epoch, matrix.cols);
    return terrain;
}

}  // namespace

Terrain DSADisplay::prepare_terrain(double time_min, double height_floor, int filter_size,
                                    const ProgressSink* progress) const
{
    return build_terrain(*this, time_min, height_floor, filter_size, progress, nullptr);
}

Terrain DSADisplay::prepare_output_terrain(double time_min, double height_floor, int filter_size,
                                           const ProgressSink* progress)
{
    return build_terrain(*this, time_min, height_floor, filter_size, progress,
                         [this](const std::vector<double>& cells) { settle_db_range(*this, cells); });
}

void DSADisplay::create_spectrogram_image(double time_min, View angle, double height_floor, int filter_size,
                                          bool do_triangle_mesh, const ProgressSink* progress)
{
    // An automatic range replaces the typed one, so only a fixed range is checked first.
    if (!graphicsSettings.frequencyDomainParameters.auto_db_range && !check_colour_range(*this)) return;
    if (!check_clock_time(*this)) return;
    const Terrain terrain = prepare_output_terrain(time_min, height_floor, filter_size, progress);
    if (!check_colour_range(*this)) return;
    const RenderSettings& render = graphicsSettings.renderSettings;
    std::unique_ptr<Axes3D> axes =
        make_terrain_axes(terrain, *this, time_min, height_floor, do_triangle_mesh, false);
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
    if (!graphicsSettings.frequencyDomainParameters.auto_db_range && !check_colour_range(*this)) return;
    if (!check_clock_time(*this)) return;
    const Terrain terrain = prepare_output_terrain(time_min, height_floor, filter_size, tk_progress_bar);
    if (!check_colour_range(*this)) return;
    std::unique_ptr<Axes3D> axes =
        make_terrain_axes(terrain, *this, time_min, height_floor, do_triangle_mesh, true);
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
