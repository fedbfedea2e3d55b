/*
 * Builds the three perpendicular unit vectors that project() takes dot products with; elevation 0,
 * azimuth -90 gives right = +x, up = +z.
 */
#include "plot3d/Camera3D.h"

#include <cmath>

Camera3D::Camera3D(double elevation_deg, double azimuth_deg)
{
    const double el = elevation_deg * M_PI / 180.0, az = azimuth_deg * M_PI / 180.0;
    eye_ = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    right_ = {-std::sin(az), std::cos(az), 0};
    up_ = {eye_.y * right_.z - eye_.z * right_.y, eye_.z * right_.x - eye_.x * right_.z,
           eye_.x * right_.y - eye_.y * right_.x};
}
