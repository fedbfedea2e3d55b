/*
 * Turns a frame number into a camera view: view_at_frame looks up the frame's scene with
 * scene_for_frame and hands a rotate scene's two views to interpolate_view. A script has to pass
 * check_camera_script first, because the later steps dereference the optional views and divide by
 * the scene's length without testing them.
 */
#include "plot3d/CameraScript.h"

#include <stdexcept>

View interpolate_view(double i, double window, const View& start, const View& end)
{
    const double fraction = i / window;
    return {start.elevation * (1 - fraction) + fraction * end.elevation,
            start.azimuth * (1 - fraction) + fraction * end.azimuth};
}

void check_camera_script(const CameraScript& script)
{
    if (script.empty()) throw std::invalid_argument("A camera script needs at least one scene");
    if (!script.front().start)
        throw std::invalid_argument("The first scene of a camera script needs a start view");
    for (const CameraScene& scene : script) {
        if (scene.function != "rotate") continue;
        if (!scene.start || !scene.stop)
            throw std::invalid_argument("A rotate scene needs a start and a stop view");
        // With end equal to begin, interpolate_view would divide 0 by 0.
        if (scene.end <= scene.begin)
            throw std::invalid_argument("A rotate scene must end after it begins (frames " +
                                        std::to_string(scene.begin) + " to " + std::to_string(scene.end) +
                                        ")");
    }
}

int64_t script_total_frames(const CameraScript& script) { return script.empty() ? 0 : script.back().end + 1; }

const CameraScene* scene_for_frame(const CameraScript& script, int64_t i)
{
    for (const CameraScene& scene : script)
        if (scene.begin <= i && i <= scene.end) return &scene;
    return nullptr;
}

View view_at_frame(const CameraScript& script, int64_t i)
{
    // Steps back to the nearest frame that a rotate scene decides: after a rotation over frames 0
    // to 10 and a pause over 11 to 20, frame 15 stops at k = 10, where the fraction is 1.
    for (int64_t k = i; k >= 0; --k) {
        const CameraScene* scene = scene_for_frame(script, k);
        if (scene && scene->function == "rotate")
            return interpolate_view(static_cast<double>(k - scene->begin),
                                    static_cast<double>(scene->end - scene->begin), *scene->start,
                                    *scene->stop);
    }
    return *script.front().start;
}
