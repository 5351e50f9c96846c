// 4x4 matrices for the renderer and the visibility test: column-major as OpenGL reads them.
// Views look along +Z (the world is left-handed), and the projection maps that onto GL's clip
// space.
#pragma once

#include <array>

#include "platform/core/math.h"

namespace engine {

struct Mat4 {
    std::array<float, 16> m{};  // column-major: m[column * 4 + row]

    static Mat4 identity();
    // Translation, then rotation, then scale applied to a point (the object's local-to-world).
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    // World-to-view for an eye at `position` with `rotation`; the view looks along its +Z.
    static Mat4 view(Vec3 position, Quat rotation);
    static Mat4 perspective(float fov_y_degrees, float aspect, float near_plane, float far_plane);
    static Mat4 ortho(float left, float right, float bottom, float top);

    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 transform_point(Vec3 p) const;
    // Homogeneous transform: x, y, z and w of the result.
    std::array<float, 4> transform(Vec3 p, float w = 1) const;
};

}  // namespace engine
