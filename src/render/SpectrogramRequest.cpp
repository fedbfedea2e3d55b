#include "render/SpectrogramRequest.h"

#include <optional>
#include <string>

#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "render/RequestBounds.h"
#include "render/RequestMessages.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

namespace {
// The arguments every 3D operation takes, read in the order of its parameters.
struct TerrainArguments {
    double time_min;
    double height_floor;
    int filter_size;
};

TerrainArguments read_terrain_arguments(const SpectrogramRequest& request)
{
    const double time_min = read_start_time_field(request.start_time);
    // The field is how far the floor lies below min_db_power; the operations take
    // the floor's offset from it.
    const double height_floor = -read_bounded_real_field(kFloorHeightLabel, request.floor_height,
                                                         -kMaxDbMagnitude, kMaxDbMagnitude, "dB");
    const int filter_size =
        read_bounded_integer_field(kSmoothingRadiusLabel, request.smoothing_radius, 0, kMaxSmoothingRadius);
    return {time_min, height_floor, filter_size};
}

double read_angle(std::string_view label, const std::string& text)
{
    return read_bounded_real_field(label, text, -kMaxAngleMagnitude, kMaxAngleMagnitude, "degrees");
}
}  // namespace

SpectrogramRequest initial_spectrogram_request(const DSADisplay& renderer)
{
    SpectrogramRequest request;
    request.start_time = initial_start_time_text(renderer.processingSettings);
    return request;
}

CameraScript get_spectrogram_animation_script(const View& start_angle, const View& stop_angle, bool reset)
{
    // Each scene holds its own copies of the views.
    CameraScript script{{"rotate", 0, 120, start_angle, stop_angle}};
    if (reset) {
        script.push_back({"rotate", 180, 300, stop_angle, start_angle});
        script.push_back({"pause", 301, 360, std::nullopt, std::nullopt});
    }
    return script;
}

void submit_spectrogram(DSADisplay& renderer, const SpectrogramRequest& request, ProgressSink* progress)
{
    const std::string file_ending = renderer.get_ouput_file_ending();
    const View start_angle{read_angle(kStartElevationLabel, request.start_elevation),
                           read_angle(kStartAzimuthLabel, request.start_azimuth)};
    const bool animation = file_ending == "mp4" || file_ending == "gif";
    const bool still =
        file_ending == "png" || file_ending == "jpg" || file_ending == "pdf" || file_ending == "svg";
    // The STL has no colours, but its heights start from Min dB: the same range as the
    // DSA's, so that orvanta-cli's spectrogram refuses what its dsa refuses.
    if ((animation || still || file_ending == "stl") && !check_colour_range(renderer)) return;

    if (animation) {
        const View stop_angle{read_angle(kEndElevationLabel, request.end_elevation),
                              read_angle(kEndAzimuthLabel, request.end_azimuth)};
        const CameraScript script =
            get_spectrogram_animation_script(start_angle, stop_angle, !request.no_angle_reset);
        const TerrainArguments args = read_terrain_arguments(request);
        renderer.create_spectrogram_animation(args.time_min, script, args.height_floor, progress,
                                              args.filter_size, request.use_triangle_mesh);
        return;
    }
    if (still) {
        const TerrainArguments args = read_terrain_arguments(request);
        renderer.create_spectrogram_image(args.time_min, start_angle, args.height_floor, args.filter_size,
                                          request.use_triangle_mesh, progress);
        return;
    }
    if (file_ending == "stl") {
        const TerrainArguments args = read_terrain_arguments(request);
        renderer.create_stl_file(args.time_min, args.height_floor, args.filter_size, request.closed_solid,
                                 progress);
        return;
    }
    // The start view has been read for every ending, so a bad angle is met first.
    renderer.external_broadcast(
        unsupported_ending_text(renderer, "File ending '." + file_ending + "' is not supported."), "error");
}
