// Quaternion and angle helpers.
#include "platform/core/math.h"

namespace engine {

// Supplies the angle and rotation arithmetic behind the vector and quaternion types. Angles enter
// and leave in degrees and become radians only around the trigonometric calls. Degenerate input
// such as a zero-length quaternion or forward vector falls back to a fixed result, and cosines are
// held to their valid range before acos or asin, so rounding does not produce NaN. The Euler
// conversions in both directions share one order of rotations and must change together.
float angle_between(Vec3 a, Vec3 b) {
    float denom = std::sqrt(a.length_squared() * b.length_squared());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(clamp(dot(a, b) / denom, -1.0f, 1.0f)) * rad_to_deg;
}

// fmod keeps the sign of the difference, so one correction by 360 is enough: from 350 to 10 gives
// -340, then 20. Exactly -180 becomes 180.
float delta_angle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float half = degrees * deg_to_rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float pitch_x, float yaw_y, float roll_z) {
    // The rightmost factor acts on a vector first, so the roll stands last.
    return angle_axis(yaw_y, Vec3::up()) * angle_axis(pitch_x, Vec3::right()) *
           angle_axis(roll_z, Vec3::forward());
}

Quat Quat::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) return identity();
    return {x / len, y / len, z / len, w / len};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.length_squared() == 0.0f) return identity();
    Vec3 r = cross(up, f);
    if (r.length_squared() < 1e-10f) {
        // Looking straight along `up`: pick any right axis perpendicular to forward.
        r = cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
        // The second cross product leaves the helper axis minus its part along f; for f = (0, 1,
        // 0) that is (1, 0, 0).
        r = cross(f, r);
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch takes the root of a component that is well away from zero, since the others are
    // divided by it. Here s is 4w: the identity has trace 3, so s = 4 and w = 1. A half turn about
    // Y has trace -1 and goes to the m11 branch with y = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

static float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must come out as 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

Vec3 Quat::euler_angles() const {
    // For q = Y(yaw) * X(pitch) * Z(roll): forward = q * (0,0,1) gives yaw and pitch; the right
    // axis gives roll.
    Quat q = normalized();
    Vec3 f = q * Vec3::forward();
    // Positive pitch tips the forward axis down, hence the minus sign.
    float pitch = std::asin(clamp(-f.y, -1.0f, 1.0f)) * rad_to_deg;
    float yaw, roll;
    if (std::fabs(f.y) < 0.9999f) {
        yaw = std::atan2(f.x, f.z) * rad_to_deg;
        Vec3 u = q * Vec3::up();
        Vec3 r = q * Vec3::right();
        // Right and up axes of yaw * pitch alone, to read the roll against.
        Quat yp = euler(pitch, yaw, 0.0f);
        Vec3 r0 = yp * Vec3::right();
        Vec3 u0 = yp * Vec3::up();
        roll = std::atan2(dot(r, u0), dot(r, r0)) * rad_to_deg;
        (void)u;
    } else {
        // Gimbal lock: fold the roll into the yaw.
        Vec3 r = q * Vec3::right();
        // With no roll the right axis is (cos yaw, 0, -sin yaw), so the yaw can be read from it
        // while the forward axis is almost vertical.
        yaw = std::atan2(-r.z, r.x) * rad_to_deg;
        roll = 0.0f;
    }
    return {wrap360(pitch), wrap360(yaw), wrap360(roll)};
}

float angle_between(Quat a, Quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. It is the cosine
    // of half the angle: 0.7071 gives 45, doubled to 90.
    float d = std::fabs(dot(a.normalized(), b.normalized()));
    return 2.0f * std::acos(std::min(d, 1.0f)) * rad_to_deg;
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    if (d < 0.0f) {
        // Negating b keeps its rotation but takes the shorter way round.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close to 1 the sine below nears zero and the division breaks down, so nearly equal rotations
    // are blended linearly and normalised.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return q.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
    float angle = angle_between(from, to);
    // The zero test also prevents a division by zero when max_degrees is negative.
    if (angle <= max_degrees || angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is one third.
    return slerp(from, to, max_degrees / angle);
}

}  // namespace engine
