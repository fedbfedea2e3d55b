#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A camera view in degrees, elevation first (see Camera3D.h for the convention).
struct View {
    double elevation = 0;
    double azimuth = 0;
    bool operator==(const View& other) const
    {
        return elevation == other.elevation && azimuth == other.azimuth;
    }
};

// One scene of a camera script: "rotate" turns the camera from `start` at frame
// `begin` to `stop` at frame `end` (both inclusive); any other function holds it.
struct CameraScene {
    std::string function;
    int64_t begin = 0;
    int64_t end = 0;
    std::optional<View> start;
    std::optional<View> stop;
};

using CameraScript = std::vector<CameraScene>;

// The view a fraction i / window of the way from start to end, straight on the
// numbers for each angle (no wrapping: azimuth 30 to -89.9 turns through 119.9).
View interpolate_view(double i, double window, const View& start, const View& end);

// Throws std::invalid_argument unless the script can be played: at least one scene,
// the first with a start view, every "rotate" scene with both views and end > begin.
void check_camera_script(const CameraScript& script);

// Frames of the animation: the last listed scene's end + 1 (0 for an empty script).
int64_t script_total_frames(const CameraScript& script);

// The first scene in list order with begin <= i <= end, or none.
const CameraScene* scene_for_frame(const CameraScript& script, int64_t i);

// The view that frame i shows when the frames are played in order from the first
// scene's start view: the rotate scene deciding the nearest frame at or before i
// sets it; pauses and frames in no scene keep it. Depends on i alone, so frames can
// be drawn in any order. The script must pass check_camera_script.
View view_at_frame(const CameraScript& script, int64_t i);
