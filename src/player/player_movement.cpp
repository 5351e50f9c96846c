// playercontroller's movement steps: walking relative to the camera's heading, ladders, gravity,
// the camera height and the character controller's move, in the order the per-frame step gives;
// and the handlers the on-screen controls call.
#include <cmath>

#include "platform/physics/physics.h"
#include "platform/core/world.h"
#include "player/player_controller.h"
#include "player/player_rotate.h"
#include "player/weapon_selector.h"
#include "player/input_names.h"

namespace player {

namespace {

// Holding the run button while moving forward sprints this much faster than walking.
constexpr float sprint_factor = 1.5f;

}  // namespace

void playercontroller::describe_movement(engine::ClassBuilder<playercontroller>& b) {
    b.handler("TouchPadSwipe", &playercontroller::TouchPadSwipe)
        .handler("fire", &playercontroller::fire)
        .handler("noFire", &playercontroller::noFire);
}

// Step 1: the reference object carries the camera's heading, flattened to the ground.
void playercontroller::turn_reference_to_camera() {
    Entity* ref = reference.get();
    Entity* cam = mycamera.get();
    if (!ref || !cam) return;
    ref->set_rotation(Quat::euler(0, cam->euler_angles().y, 0));
    forward = ref->forward();
    right = {forward.z, 0, -forward.x};
}

// Step 2.
void playercontroller::read_move_input() {
    const engine::Input& in = world().input();
    input_horizontal_ = in.axis(game::input::horizontal);
    input_vertical_ = in.axis(game::input::vertical);
}

// Step 3.
void playercontroller::look_up_player_components() {
    Entity& self = entity();
    controller_ = controller_part_.of(&self);
    rotate_ = rotate_part_.of(&self);
    selector_ = selector_part_.of(&self);
}

// Step 4: x sideways, y up, z forward.
void playercontroller::compute_local_velocity() {
    if (controller_) localvelocity = entity().inverse_transform_direction(controller_->velocity());
}

// Step 5: on the ground at the foot of a ladder the player still walks.
void playercontroller::climb_or_walk() {
    bool grounded = controller_ && controller_->is_grounded();
    if (climbladder && !grounded && canclimb) {
        climb_ladder();
    } else {
        walk_on_ground();
    }
}

void playercontroller::climb_ladder() {
    float dt = world().delta_time();
    Entity& self = entity();
    if (Entity* mesh = playermesh.get())
        mesh->set_local_position(engine::move_towards(mesh->local_position(), playermeshForwardPosition, 2 * dt));
    if (selector_) selector_->hideweapons = true;
    airTime = 0;
    crouching = false;
    // Nobody sprints up a ladder.
    running = false;
    Vec3 d = ladderposition - self.position();
    addVector = d.length() > 0.05f ? d.normalized() : Vec3{};
    if (rotate_) rotate_->set_enabled(false);
    // Any vertical input, however slight, climbs at full speed; its sign picks the way.
    Vec3 climb = input_vertical_ > 0 ? climbdirection.normalized()
                 : input_vertical_ < 0 ? -climbdirection.normalized()
                                       : Vec3{};
    targetDirection = climb + addVector;
    moveDirection = targetDirection * climbspeed;
    if (ladderforward.length_squared() > 0) {
        Quat facing = Quat::look_rotation(ladderforward, Vec3::up());
        self.set_rotation(engine::slerp(self.rotation(), facing, 8 * dt));
    }
}

void playercontroller::walk_on_ground() {
    engine::World& w = world();
    float dt = w.delta_time();
    if (selector_) selector_->hideweapons = false;
    if (rotate_) rotate_->set_enabled(true);
    if (Entity* mesh = playermesh.get())
        mesh->set_local_position(engine::move_towards(mesh->local_position(), playermeshNormalPosition, 2 * dt));
    // Only the direction of the stick counts: any deflection walks at full speed, diagonals too.
    targetDirection = (right * input_horizontal_ + forward * input_vertical_).normalized();
    targetVelocity = targetDirection;
    airTime += dt;
    moveDirection.y -= gravity * dt;
    nextjump = static_cast<float>(w.time()) + jumpinterval;
    float speed_now = runspeed;
    bool sprint = run_requested();
    if (sprint) speed_now *= sprint_factor;
    targetVelocity = targetVelocity * speed_now;
    running = sprint;
    moveDirection.x = targetVelocity.x;
    moveDirection.z = targetVelocity.z;
}

// The run button sprints while the player moves forward and nothing holds the run back.
bool playercontroller::run_requested() const {
    return world().input().button(game::input::run) && canrun && canrun2 && localvelocity.z > 0.5f;
}

engine::Camera* playercontroller::find_main_camera() {
    engine::Camera* cam = main_camera_.get();
    if (cam && cam->enabled() && cam->entity().active_in_tree() &&
        cam->entity().has_tag(engine::main_camera_tag))
        return cam;
    cam = engine::main_camera(world());
    main_camera_ = cam;
    return cam;
}

// Step 7: the camera eases to its standing height.
void playercontroller::ease_camera_height() {
    engine::Camera* cam = find_main_camera();
    if (!cam) return;
    Entity& co = cam->entity();
    Vec3 local = co.local_position();
    float y = engine::lerp(local.y, cameranextposition, 4 * world().delta_time());
    cameranewpositionY = y;
    cameranewposition = {local.x, y, local.z};
    co.set_local_position(cameranewposition);
}

// Step 8.
void playercontroller::move_character() {
    if (controller_) controller_->move(moveDirection * world().delta_time());
}

// Step 9. Standing on the ground ends a fall: the downward speed built up by gravity starts
// again from nothing, so walking off an edge later does not drop at a stored speed.
void playercontroller::record_grounded() {
    prevGrounded = controller_ && controller_->is_grounded();
    if (prevGrounded && moveDirection.y < 0) moveDirection.y = 0;
}

void playercontroller::TouchPadSwipe(bool value) {
    world().touch().set_swipe_in(game::touch::free_look_pad, value);
}

void playercontroller::fire() { world().touch().set_visible(game::touch::shoot, false); }

void playercontroller::noFire() { world().touch().set_visible(game::touch::shoot, true); }

}  // namespace player
