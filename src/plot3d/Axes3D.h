#pragma once
#include <QImage>
#include <QRectF>
#include <QSize>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "plot3d/CameraScript.h"
#include "plot3d/DepthRasterizer.h"
#include "plot3d/SurfaceMesh3D.h"

class QPainter;

// The ticks of one axis: positions in data units, their texts, and the step between
// neighbours in data units (for spacing the labels).
struct AxisTickSet {
    std::vector<double> values;
    std::vector<std::string> texts;
    double step = 1;
};
// Ticks for an axis spanning lo .. hi (data units).
using AxisTickMaker = std::function<AxisTickSet(double lo, double hi)>;
// Nice ticks of the values data + offset, placed where those values lie: an axis whose
// data stand for other numbers (the power axis, heights above a floor at offset dB).
AxisTickSet offset_ticks(double lo, double hi, double offset);

// Axis labels and sizes of a 3D axes.
struct Axes3DStyle {
    std::string x_label = "time (min)";
    std::string y_label = "frequency (Hz)";
    std::string z_label = "power (dB)";
    double label_pt = 18;  // axis labels
    double tick_pt = 10;   // tick labels, as the still DSA image's
    // Ticks of the x, y and z axes; empty: nice ticks of the data themselves.
    std::array<AxisTickMaker, 3> tick_makers;
};

// The 3D axes of a scientific plot around one surface: three grey panes behind it
// (the box faces away from the eye) with grid lines at the ticks, the surface with
// a depth buffer, and the three axes on the box's outer edges with ticks at nice
// values and their labels. The surface is built once; set_view only moves the camera.
class Axes3D {
public:
    Axes3D(SurfaceMesh3D surface, AxesLimits limits, Axes3DStyle style);

    void view_init(double elevation, double azimuth) { view_ = {elevation, azimuth}; }
    void set_view(const View& view) { view_ = view; }
    const View& view() const { return view_; }

    // Paints the axes over `pixels` at `dpi` from the current view (fonts of P points
    // are P x dpi / 72 pixels). Vector painters get the panes, lines and text as
    // vectors and the surface as one raster image of `pixels`.
    void paint(QPainter& painter, const QSize& pixels, double dpi) const
    {
        paint(painter, pixels, dpi, view_);
    }
    // The same from `view`; const, so frames of several views may be painted at once.
    void paint(QPainter& painter, const QSize& pixels, double dpi, const View& view) const;

    // Where the box's centre and unit land in a figure of `pixels` at `dpi`: the same
    // for every view, so the terrain neither grows nor shrinks while the camera turns.
    Viewport viewport(const QSize& pixels, double dpi) const;

    // Threads that share out the drawing of one picture's surface (1 by default:
    // animation frames are already drawn several at once).
    void set_raster_threads(int threads) { raster_threads_ = threads; }

    const SurfaceMesh3D& surface() const { return surface_; }
    const AxesLimits& limits() const { return limits_; }

private:
    SurfaceMesh3D surface_;
    AxesLimits limits_;
    Axes3DStyle style_;
    View view_{30, -60};
    int raster_threads_ = 1;
};
