#include <gtest/gtest.h>

#include <cmath>

#include "plot3d/Camera3D.h"

namespace {

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void expect_point(const ScreenPoint& p, double x, double y, double depth)
{
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.depth, depth, 1e-12);
}

}  // namespace

// Known points from a few views: from the +x side (0, 0), y runs right and z up;
// from straight above at azimuth -90, x runs right and y up; at the plotting
// library's default (30, -60), a unit height rises by cos 30 on screen.
TEST(Camera3D, ProjectsKnownPoints)
{
    expect_point(Camera3D(0, 0).project({1, 2, 3}), 2, 3, 1);
    expect_point(Camera3D(90, -90).project({1, 2, 3}), 1, 2, 3);
    expect_point(Camera3D(0, 90).project({1, 2, 3}), -1, 3, 2);

    const Camera3D usual(30, -60);
    expect_point(usual.project({0, 0, 1}), 0, std::cos(M_PI / 6), 0.5);
    expect_point(usual.project({1, 0, 0}), std::sin(M_PI / 3), -0.25, std::cos(M_PI / 6) * 0.5);

    // From below a point above the centre is farther than the centre, still drawn higher.
    const ScreenPoint above = Camera3D(-30, 45).project({0, 0, 1});
    EXPECT_NEAR(above.depth, -0.5, 1e-12);
    EXPECT_GT(above.y, 0);
}

TEST(Camera3D, AxesStayOrthonormalAtEveryViewIncludingStraightUpAndBeyond)
{
    for (double el : {-90.0, -30.0, 0.0, 45.0, 89.9, 90.0, 120.0})
        for (double az : {-89.9, 0.0, 30.0, 200.0}) {
            const Camera3D c(el, az);
            EXPECT_NEAR(dot(c.eye(), c.eye()), 1, 1e-12);
            EXPECT_NEAR(dot(c.right(), c.right()), 1, 1e-12);
            EXPECT_NEAR(dot(c.up(), c.up()), 1, 1e-12);
            EXPECT_NEAR(dot(c.eye(), c.right()), 0, 1e-12);
            EXPECT_NEAR(dot(c.eye(), c.up()), 0, 1e-12);
            EXPECT_NEAR(c.up().z, std::cos(el * M_PI / 180), 1e-12) << el << " " << az;
        }
}
