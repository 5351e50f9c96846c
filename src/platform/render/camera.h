// Cameras: the view the renderer draws, and the main camera the game looks through.
#pragma once

#include <string_view>

#include "platform/core/class_info.h"
#include "platform/core/object.h"
#include "platform/render/mat4.h"
#include "platform/ui/geometry.h"

namespace engine {

class Camera : public Component {
public:
    static constexpr const char* class_label = "Camera";
    static void describe(ClassBuilder<Camera>& b);

    float field_of_view = 60;
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    float depth = 0;
    Color background{0.45f, 0.6f, 0.8f, 1};
    // Cameras drawn on top of others (the first-person weapon) clear only the depth buffer.
    bool clear_depth_only = false;
};

// The tag of the object whose camera is the main one.
inline constexpr std::string_view main_camera_tag = "MainCamera";

// The enabled camera on an active object tagged main_camera_tag.
Camera* main_camera(const World& world);

// The camera's projection at a width-over-height `aspect`, with its planes and field of view
// held to what can be drawn.
Mat4 camera_projection(const Camera& camera, float aspect);
// Where a world point appears through the camera on a screen of `size` pixels (origin bottom
// left, y up); false when it lies behind the near plane.
bool world_to_screen(const Camera& camera, Vec3 point, Vec2 size, Vec2& out);

}  // namespace engine
