// Shooter's shot.
#include "enemies/shooter.h"

#include "platform/ai/projectile.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace enemies {

namespace {

// The primary pointer button (a touch on a phone).
constexpr std::string_view primary_pointer = "Fire1";
constexpr std::string_view shot_tag = "Respawn";

}  // namespace

void Shooter::update() {
    engine::World& w = world();
    if (!w.input().button_down(primary_pointer)) return;
    engine::Camera* camera = engine::main_camera(w);
    if (!camera) return;
    // The ray through the centre of the screen is the camera's own axis.
    engine::Vec3 origin = camera->entity().position();
    engine::Vec3 direction = camera->entity().forward();
    engine::Entity* ball = w.create_object("Sphere");
    ball->add_component<engine::MeshRenderer>()->mesh = engine::Primitive::sphere;
    ball->add_component<engine::SphereCollider>();
    auto* body = ball->add_component<engine::Rigidbody>();
    ball->add_component<engine::ai::ProjectileMarker>();
    ball->set_position(origin + direction);
    ball->set_local_scale(ball->local_scale() * 0.25f);
    body->add_force(direction * 1500.0f);
    ball->set_tag(std::string(shot_tag));
}

}  // namespace enemies
