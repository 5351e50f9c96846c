// The kit's head-bob: moves the camera by an offset that follows the steps of its character.
// The offset is taken off again before the next one is added, so whatever else sets the
// camera's position (the player's height easing) keeps working on the camera's resting place.
#include "platform/kit/headbob.h"

#include <cmath>

#include "platform/kit/fields.h"
#include "platform/physics/physics.h"
#include "platform/core/world.h"

namespace engine {

void HeadBob::describe(ClassBuilder<HeadBob>& b) {
    b.field("bob_height", &HeadBob::bob_height)
        .field("bob_side", &HeadBob::bob_side)
        .field("stride", &HeadBob::stride)
        .field("settle_speed", &HeadBob::settle_speed)
        .field("min_speed", &HeadBob::min_speed);
}

bool HeadBob::climbing() const {
    CharacterController* cc = walker_.get();
    if (!cc) return false;
    Component* c = component_with_field(cc->entity(), "climbladder");
    if (!c) return false;
    std::optional<Json> v = read_field(*c, "climbladder");
    return v && v->is_boolean() && v->get<bool>();
}

void HeadBob::late_update() {
    if (!walker_) walker_ = entity().find_in_parents<CharacterController>();
    CharacterController* cc = walker_.get();
    float dt = world().delta_time();
    Vec3 v = cc ? cc->velocity() : Vec3{};
    float speed = std::sqrt(v.x * v.x + v.z * v.z);
    bobbing_ = cc && cc->is_grounded() && speed > min_speed && !climbing();
    Vec3 wanted;
    if (bobbing_ && stride > 0) {
        phase_ = std::fmod(phase_ + speed * dt / stride * 2 * pi, 2 * pi);
        wanted = {std::sin(phase_) * bob_side, std::sin(2 * phase_) * bob_height, 0};
    } else {
        wanted = move_towards(applied_, Vec3{}, settle_speed * dt);
        if (wanted == Vec3{}) phase_ = 0;
    }
    Entity& cam = entity();
    cam.set_local_position(cam.local_position() - applied_ + wanted);
    applied_ = wanted;
}

}  // namespace engine
