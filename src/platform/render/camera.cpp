// Cameras and the lookup of the main camera.
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

// Picks the main camera and maps world points to screen pixels. world_to_screen multiplies the
// camera's projection by the view from its entity's position and rotation, then divides by the
// clip w.
void Camera::describe(ClassBuilder<Camera>& b) {
    b.field("field_of_view", &Camera::field_of_view)
        .field("near_clip_plane", &Camera::near_clip_plane)
        .field("far_clip_plane", &Camera::far_clip_plane)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background)
        .field("clear_depth_only", &Camera::clear_depth_only);
}

// The first match in iteration order wins, and the result is null when there is none.
Camera* main_camera(const World& world) {
    Camera* found = nullptr;
    world.for_each_live<Camera>([&](Camera& c) {
        const Entity& o = c.entity();
        if (!found && o.has_tag(main_camera_tag) && !o.destroy_pending()) found = &c;
    });
    return found;
}

Mat4 camera_projection(const Camera& cam, float aspect) {
    float near_plane = std::max(cam.near_clip_plane, 0.01f);
    // Keeps the depth range from collapsing: near 5 with far 3 gives a far plane of 5.01.
    float far_plane = std::max(cam.far_clip_plane, near_plane + 0.01f);
    return Mat4::perspective(clamp(cam.field_of_view, 1.0f, 179.0f), aspect, near_plane, far_plane);
}

bool world_to_screen(const Camera& cam, Vec3 point, Vec2 size, Vec2& out) {
    if (!(size.x > 0) || !(size.y > 0)) return false;
    const Entity& eye = cam.entity();
    Mat4 m = camera_projection(cam, size.x / size.y) * Mat4::view(eye.position(), eye.rotation());
    auto clip = m.transform(point);
    if (!(clip[3] > std::max(cam.near_clip_plane, 0.01f) * 0.5f)) return false;
    // Maps -1..1 to pixels: 0.5 across an 800-pixel width lands at 600. Points beyond the screen's
    // edges still return true.
    out = {(clip[0] / clip[3] * 0.5f + 0.5f) * size.x, (clip[1] / clip[3] * 0.5f + 0.5f) * size.y};
    return true;
}

}  // namespace engine
