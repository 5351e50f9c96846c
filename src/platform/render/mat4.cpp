// 4x4 matrix construction and products.
#include "platform/render/mat4.h"

#include <cmath>

namespace engine {

Mat4 Mat4::identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
}

// The affine matrix whose first three columns are the axes and whose fourth is the translation.
static Mat4 from_axes(const Vec3 (&axes)[3], Vec3 translation) {
    Mat4 r = Mat4::identity();
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    r.at(0, 3) = translation.x;
    r.at(1, 3) = translation.y;
    r.at(2, 3) = translation.z;
    return r;
}

Mat4 Mat4::trs(Vec3 position, Quat rotation, Vec3 scale) {
    Vec3 axes[3] = {rotation * Vec3{scale.x, 0, 0}, rotation * Vec3{0, scale.y, 0},
                    rotation * Vec3{0, 0, scale.z}};
    return from_axes(axes, position);
}

Mat4 Mat4::view(Vec3 position, Quat rotation) {
    // The inverse of a rigid transform: transposed rotation, rotated negative translation.
    Quat inv = rotation.inverse();
    Vec3 axes[3] = {inv * Vec3::right(), inv * Vec3::up(), inv * Vec3::forward()};
    return from_axes(axes, inv * (-position));
}

Mat4 Mat4::perspective(float fov_y_degrees, float aspect, float near_plane, float far_plane) {
    float f = 1.0f / std::tan(fov_y_degrees * deg_to_rad * 0.5f);
    Mat4 r;
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // View z in [near, far] maps to NDC [-1, 1]; w is the view depth (+Z is forward).
    r.at(2, 2) = (far_plane + near_plane) / (far_plane - near_plane);
    r.at(2, 3) = -2.0f * far_plane * near_plane / (far_plane - near_plane);
    r.at(3, 2) = 1;
    return r;
}

Mat4 Mat4::ortho(float left, float right, float bottom, float top) {
    Mat4 r = identity();
    r.at(0, 0) = 2.0f / (right - left);
    r.at(1, 1) = 2.0f / (top - bottom);
    r.at(2, 2) = -1;
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    }
    return r;
}

std::array<float, 4> Mat4::transform(Vec3 p, float w) const {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row) {
        out[static_cast<size_t>(row)] =
            at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3) * w;
    }
    return out;
}

Vec3 Mat4::transform_point(Vec3 p) const {
    auto v = transform(p);
    return {v[0], v[1], v[2]};
}

}  // namespace engine
