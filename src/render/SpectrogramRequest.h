#pragma once
#include <string>

#include "plot3d/CameraScript.h"

class DSADisplay;
class ProgressSink;

// A press of "Generate 3D Spectrogram": the Spectrogram tab's fields as the user typed
// them, in the order a press reads them, its check boxes, and the main window's
// start-time field. The tab writes no settings: every value goes to the operation.
struct SpectrogramRequest {
    std::string start_elevation = "45";  // "Start Angle Elevation (degrees)", floating point
    std::string start_azimuth = "30";    // "Start Angle Azimuth (degrees)", floating point
    std::string end_elevation = "89.9";  // "End Angle Elevation (degrees)", animations only
    std::string end_azimuth = "-89.9";   // "End Angle Azimuth (degrees)", animations only
    std::string start_time;              // "Start Time (min)", floating point, minutes
    std::string floor_height = "10";     // "Floor Height", floating point, passed negated
    std::string smoothing_radius = "0";  // "Smoothing Radius", integer: the median filter's size
    bool use_triangle_mesh = false;      // "Use Triangle Mesh": triangulated, else grid surface
    bool no_angle_reset = false;         // "No Angle Reset": the animation has no return leg
    bool closed_solid = false;           // "Closed Solid": the STL with walls and a base
};

// The tab as it is built: the fixed initial values above and the start-time field as
// start-up fills it.
SpectrogramRequest initial_spectrogram_request(const DSADisplay& renderer);

// The camera path of the 3D animation: "rotate" over frames 0 to 120 from
// `start_angle` to `stop_angle`; with `reset`, then "rotate" over frames 180 to 300
// back to `start_angle` and "pause" over frames 301 to 360 (361 frames, else 121).
CameraScript get_spectrogram_animation_script(const View& start_angle, const View& stop_angle,
                                              bool reset = true);

// The work of "Generate 3D Spectrogram", in this order: the output ending; the start
// view (elevation, then azimuth), for every ending; then by the ending
//   mp4, gif            the end view, the script, create_spectrogram_animation
//   png, jpg, pdf, svg  create_spectrogram_image from the start view
//   stl                 create_stl_file, a closed solid when the box is ticked
// each call reading the start time, "Floor Height" (negated into height_floor) and
// "Smoothing Radius" in that order. Any other ending is reported as "File ending
// '.{ending}' is not supported." (error), with " No output file is selected." when
// there is none. For the three kinds the colour range is checked first
// (check_colour_range; the STL's heights start from Min dB too). There is no check for
// a recording: the operation stops at its first use of it. A field that does not read
// as a number of its kind, or lies outside its bound (RequestBounds.h: start time at
// most 1000000 min, angles and Floor Height within +-1000000, Smoothing Radius 0 to
// 100), throws FieldError at that field and nothing is produced. `progress` is the sink
// of the animation, and is asked between steps (the smoothing's rows, the frames)
// whether to stop (OperationCancelled).
void submit_spectrogram(DSADisplay& renderer, const SpectrogramRequest& request, ProgressSink* progress);
