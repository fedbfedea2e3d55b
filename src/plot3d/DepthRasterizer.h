#pragma once
#include <QImage>
#include <QSize>

#include "plot3d/Camera3D.h"
#include "plot3d/SurfaceMesh3D.h"

// Where the box lands in the image: box point p goes to pixel
// (centre_x + scale x screen.x, centre_y - scale x screen.y).
struct Viewport {
    double centre_x = 0;
    double centre_y = 0;
    double scale = 1;
};

// Draws the surface's triangles with a depth buffer into a transparent
// ARGB32-premultiplied image of `size`: each pixel shows the nearest face, faces in
// their flat colours, no edges. Vertices are snapped to 1/16 pixel; a face covers
// the pixel centres in its half-open row and column spans, and two faces sharing an
// edge compute its position identically, so each centre on it has one owner:
// neighbouring faces leave neither cracks nor double-drawn seams. Const and
// self-contained: frames may be drawn on several threads at once. `threads` > 1
// shares the image's bands of rows out to that many threads (for a single still).
QImage rasterize_surface(const SurfaceMesh3D& mesh, const Camera3D& camera, const Viewport& viewport,
                         const QSize& size, int threads = 1);

// The same drawn straight into `target` (32-bit RGB or ARGB, opaque pixels), over
// what it holds.
void rasterize_surface_into(QImage& target, const SurfaceMesh3D& mesh, const Camera3D& camera,
                            const Viewport& viewport, int threads = 1);
