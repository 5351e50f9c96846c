// Cameras and the lookup of the main camera.
#include "platform/render/camera.h"

#include "platform/core/world.h"

namespace engine {

void Camera::describe(ClassBuilder<Camera>& b) {
    b.field("field_of_view", &Camera::field_of_view)
        .field("near_clip_plane", &Camera::near_clip_plane)
        .field("far_clip_plane", &Camera::far_clip_plane)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background)
        .field("clear_depth_only", &Camera::clear_depth_only);
}

Camera* main_camera(const World& world) {
    Camera* found = nullptr;
    world.for_each_live<Camera>([&](Camera& c) {
        const Entity& o = c.entity();
        if (!found && o.has_tag(main_camera_tag) && !o.destroy_pending()) found = &c;
    });
    return found;
}

}  // namespace engine
