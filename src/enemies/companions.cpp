// The small companions' steps.
#include "enemies/companions.h"

#include "platform/ai/messages.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"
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
    // Without a main camera there is no line of fire, so no ball is created.
    if (!camera) return;
    // The ray through the centre of the screen is the camera's own axis.
    engine::Vec3 origin = camera->entity().position();
    engine::Vec3 direction = camera->entity().forward();
    engine::Entity* ball = w.create_object("Sphere");
    ball->add_component<engine::MeshRenderer>()->mesh = engine::Primitive::sphere;
    ball->add_component<engine::SphereCollider>();
    auto* body = ball->add_component<engine::Rigidbody>();
    ball->add_component<engine::ai::ProjectileMarker>();
    // The ball starts one step along the view axis, in front of the camera and not inside it.
    ball->set_position(origin + direction);
    ball->set_local_scale(ball->local_scale() * 0.25f);
    // The push follows the same axis as the offset, so the ball leaves towards the centre of the
    // screen.
    body->add_force(direction * 1500.0f);
    ball->set_tag(std::string(shot_tag));
}

void CharacterMover::describe(engine::ClassBuilder<CharacterMover>& b) {
    b.field("gravity", &CharacterMover::gravity)
        .own("moveDirection", &CharacterMover::moveDirection)
        .own("controller", &CharacterMover::controller);
}

void CharacterMover::start() {
    controller = entity().find_component<engine::CharacterController>();
}

void CharacterMover::update() {
    float dt = world().delta_time();
    // Gravity changes the speed, and the speed is scaled by dt once more to give a distance. With
    // gravity 20 and a frame of 0.1 s, a y of 0 becomes -2 and the controller moves by -0.2.
    moveDirection.y -= gravity * dt;
    if (controller) controller->move(moveDirection * dt);
}

void Alarm::describe(engine::ClassBuilder<Alarm>& b) {
    b.field("alarmSound", &Alarm::alarmSound)
        .handler(engine::ai::message::get_help, &Alarm::OnGetHelp);
}

void Alarm::OnGetHelp() {
    // The source must sit on the same entity as the alarm; without one the call for help stays
    // silent.
    if (auto* source = entity().find_component<engine::AudioSource>())
        source->play_once(alarmSound);
}

void AstarRichAICharacterController::describe(
    engine::ClassBuilder<AstarRichAICharacterController>& b) {
    b.field("target", &AstarRichAICharacterController::target);
}

}  // namespace enemies
