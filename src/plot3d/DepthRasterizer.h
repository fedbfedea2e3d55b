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
// their flat colours, no edges. Vertices are snapped to 1/16 pixel and every pixel
// centre is decided by exact integer edge tests with one owner per shared edge, so
// neighbouring faces leave neither cracks nor double-drawn seams. Const and
// self-contained: frames may be drawn on several threads at once.
QImage rasterize_surface(const SurfaceMesh3D& mesh, const Camera3D& camera, const Viewport& viewport,
                         const QSize& size);

// The same drawn straight into `target` (32-bit RGB or ARGB, opaque pixels), over
// what it holds.
void rasterize_surface_into(QImage& target, const SurfaceMesh3D& mesh, const Camera3D& camera,
                            const Viewport& viewport);
