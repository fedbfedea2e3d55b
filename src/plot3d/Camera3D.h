#pragma once

// Camera math of the 3D axes, pure and Qt-free.
//
// Convention (that of common scientific 3D axes, matplotlib's mplot3d): x is time,
// y frequency, z power; the eye looks at the centre of the box from the direction
//     (cos(elevation) cos(azimuth), cos(elevation) sin(azimuth), sin(elevation)),
// so elevation is the angle above the time-frequency plane (negative: from below)
// and azimuth turns the eye about the vertical axis, counter-clockwise seen from
// above, from the +x side at 0 (at -90 the eye stands on the -y side, time running
// to the right). Angles are taken as given, in degrees, with no wrapping.
// Screen right is (-sin(azimuth), cos(azimuth), 0) and screen up is the eye
// direction crossed with it, which stays defined at elevation +-90 and turns over
// smoothly beyond. The projection is orthographic.
struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct ScreenPoint {
    double x = 0;      // to the right
    double y = 0;      // upward (flip for pixel rows)
    double depth = 0;  // towards the eye: larger is nearer
};

class Camera3D {
public:
    Camera3D(double elevation_deg, double azimuth_deg);

    ScreenPoint project(const Vec3& p) const
    {
        return {p.x * right_.x + p.y * right_.y, p.x * up_.x + p.y * up_.y + p.z * up_.z,
                p.x * eye_.x + p.y * eye_.y + p.z * eye_.z};
    }
    const Vec3& eye() const { return eye_; }  // unit vector from the centre to the eye
    const Vec3& right() const { return right_; }
    const Vec3& up() const { return up_; }

private:
    Vec3 eye_, right_, up_;
};
