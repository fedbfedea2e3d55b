#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

#include "plot3d/DepthRasterizer.h"

namespace {

// A square of n x n cells (two triangles each) in the plane x = x0, one colour.
void add_square(SurfaceMesh3D& mesh, double x0, QRgb colour, int n = 1)
{
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            mesh.vertices.push_back({x0, -0.5 + double(j) / n, -0.5 + double(i) / n});
    const auto row = static_cast<uint32_t>(n + 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const uint32_t p1 = first + static_cast<uint32_t>(i) * row + static_cast<uint32_t>(j);
            mesh.triangles.push_back({p1, p1 + 1, p1 + row});
            mesh.triangles.push_back({p1 + 1, p1 + row + 1, p1 + row});
            mesh.colours.push_back(colour);
            mesh.colours.push_back(colour);
        }
}

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);
const Viewport kViewport{50, 50, 60};
const QSize kSize(100, 100);

}  // namespace

// Two squares facing the x axis, red at x = -0.5 drawn after blue at +0.5: from the
// +x side blue is nearer and hides red; from the -x side red hides blue. The list
// order plays no part.
TEST(DepthRasterizer, NearFaceHidesFarFaceFromOppositeViews)
{
    SurfaceMesh3D mesh;
    add_square(mesh, 0.5, kBlue);
    add_square(mesh, -0.5, kRed);
    const QImage from_plus_x = rasterize_surface(mesh, Camera3D(0, 0), kViewport, kSize);
    const QImage from_minus_x = rasterize_surface(mesh, Camera3D(0, 180), kViewport, kSize);
    EXPECT_EQ(from_plus_x.pixel(50, 50), kBlue);
    EXPECT_EQ(from_minus_x.pixel(50, 50), kRed);
    // Slightly off the axis the far square peeks out beside the near one, whose
    // silhouette is shifted by the view; the centre still belongs to the near one.
    const QImage oblique = rasterize_surface(mesh, Camera3D(10, 20), kViewport, kSize);
    EXPECT_EQ(oblique.pixel(50, 50), kBlue);
    EXPECT_EQ(qAlpha(from_plus_x.pixel(2, 2)), 0);
}

// A square split into 40 x 40 cells of 80 triangles per row: at several views every
// pixel centre inside its outline is covered (no cracks along shared edges).
TEST(DepthRasterizer, SharedEdgesLeaveNoCracks)
{
    SurfaceMesh3D mesh;
    add_square(mesh, 0, kRed, 40);
    for (double az : {0.0, 17.0, 33.3, -41.0}) {
        const Camera3D camera(0, az);
        const QImage image = rasterize_surface(mesh, camera, kViewport, kSize);
        const ScreenPoint corner = camera.project({0, 0.5, 0.5});
        const double half_w = kViewport.scale * std::abs(corner.x), half_h = kViewport.scale * corner.y;
        int holes = 0, covered = 0;
        for (int y = 0; y < kSize.height(); ++y)
            for (int x = 0; x < kSize.width(); ++x) {
                const double cx = x + 0.5 - kViewport.centre_x, cy = y + 0.5 - kViewport.centre_y;
                if (std::abs(cx) < half_w - 1 && std::abs(cy) < half_h - 1) {
                    ++covered;
                    if (image.pixel(x, y) != kRed) ++holes;
                }
            }
        EXPECT_GT(covered, 1000);
        EXPECT_EQ(holes, 0) << "azimuth " << az;
    }
}

// A spiky terrain of many thin, overlapping faces in distinct colours, taller than
// several bands of rows: shared out to threads by bands it is drawn to the same
// pixels as on one thread, also when it reaches past the image's edges.
TEST(DepthRasterizer, ThreadsDrawTheSamePixelsAsOneThread)
{
    const int rows = 12, cols = 60;
    SurfaceMesh3D mesh;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            mesh.vertices.push_back({-1 + 2.0 * j / (cols - 1), -1 + 2.0 * i / (rows - 1),
                                     0.6 * (((i * 7 + j * 13) % 17) / 8.0 - 1)});
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < cols; ++j) {
            const auto p1 = static_cast<uint32_t>(i * cols + j), p3 = p1 + static_cast<uint32_t>(cols);
            mesh.triangles.push_back({p1, p1 + 1, p3});
            mesh.triangles.push_back({p1 + 1, p3 + 1, p3});
            mesh.colours.push_back(qRgb(j * 4, i * 20, 128));
            mesh.colours.push_back(qRgb(j * 4, i * 20, 255));
        }
    for (const Viewport& viewport : {Viewport{80, 60, 45}, Viewport{60, 30, 90}})
        for (double elevation : {45.0, 80.0, -30.0}) {
            const Camera3D camera(elevation, 30);
            const QImage one = rasterize_surface(mesh, camera, viewport, QSize(160, 120), 1);
            EXPECT_GT(std::count_if(one.constBits(), one.constBits() + one.sizeInBytes(),
                                    [](uchar byte) { return byte != 0; }),
                      10000);
            for (int threads : {3, 8})
                EXPECT_EQ(rasterize_surface(mesh, camera, viewport, QSize(160, 120), threads), one)
                    << "elevation " << elevation << ", " << threads << " threads";
        }
}
