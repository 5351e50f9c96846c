// WeaponRoot: sway roll from the sideways speed, the landing spring and the step bob, applied as
// the holder's local rotation and its local position around where the scene put it.
#include "player/weapon_root.h"

#include <cmath>

#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"
#include "player/input_names.h"

namespace player {

using engine::Vec3;

// Bobs, dips and rolls the weapon holder in each late update. Changes in the player's vertical
// speed kick a spring, aiming picks the strength of sway and bob, and the distance travelled on
// the ground advances a step counter whose sines give the bob. The offset is added to the position
// recorded in start, not to the current one, so it cannot build up from frame to frame.
void WeaponRoot::describe(engine::ClassBuilder<WeaponRoot>& b) {
    b.field("player", &WeaponRoot::player)
        .field("moveSpeed", &WeaponRoot::moveSpeed)
        .field("headbobSpeed", &WeaponRoot::headbobSpeed)
        .field("maxSway", &WeaponRoot::maxSway)
        .own("currentsway", &WeaponRoot::currentsway)
        .own("currentrotation", &WeaponRoot::currentrotation)
        .field("bobX", &WeaponRoot::bobX)
        .field("bobY", &WeaponRoot::bobY)
        .field("aimbob", &WeaponRoot::aimbob)
        .field("normalbob", &WeaponRoot::normalbob)
        .own("currentbob", &WeaponRoot::currentbob)
        .field("jumplandMove", &WeaponRoot::jumplandMove)
        .own("headbobStepCounter", &WeaponRoot::headbobStepCounter)
        .own("parentLastPosition", &WeaponRoot::parentLastPosition)
        .own("startPosition", &WeaponRoot::startPosition)
        .own("wantedposition", &WeaponRoot::wantedposition)
        .own("prevPosition", &WeaponRoot::prevPosition)
        .own("prevVelocity", &WeaponRoot::prevVelocity)
        .own("springPos", &WeaponRoot::springPos)
        .own("springVelocity", &WeaponRoot::springVelocity)
        .own("springElastic", &WeaponRoot::springElastic)
        .own("springDampen", &WeaponRoot::springDampen)
        .own("springVelocityThreshold", &WeaponRoot::springVelocityThreshold)
        .own("springPositionThreshold", &WeaponRoot::springPositionThreshold);
}

// Travel is measured on the parent because the holder's own position contains the bob, which would
// otherwise feed back into the step counter.
Vec3 WeaponRoot::parent_position() const {
    const engine::Entity& self = entity();
    return self.parent() ? self.parent()->position() : self.position();
}

void WeaponRoot::start() {
    engine::RequiredRefs(*this)
        .field(player, "player")
        .report("the weapon neither bobs nor sways with the player");
    parentLastPosition = parent_position();
    startPosition = entity().local_position();
    // Without this, the first measured speed would include the whole distance from prevPosition's
    // initial value to the player and kick the spring hard.
    if (engine::Entity* p = player.get()) prevPosition = p->position();
}

void WeaponRoot::late_update() {
    float dt = world().delta_time();
    follow_player_velocity(dt);
    choose_aim_state();
    spring_back(dt);
    // The bob's phase is read before the step counter moves on.
    float s1 = std::sin(headbobStepCounter);
    // Doubling the phase gives two vertical swings for each sideways one.
    float s2 = std::sin(2 * headbobStepCounter);
    count_steps();
    roll(dt);
    wantedposition = {s1 * bobX * currentbob, springPos * jumplandMove - s2 * bobY * currentbob, 0};
    // Must follow count_steps, which measures against the previous value. It also moves on in the
    // air, so a jump's distance is not added as steps on landing.
    parentLastPosition = parent_position();
    entity().set_local_position(startPosition + wantedposition);
}

// A sudden change of the player's vertical speed (a landing) kicks the spring.
void WeaponRoot::follow_player_velocity(float dt) {
    engine::Entity* p = player.get();
    // A paused frame has no speed to measure.
    if (!p || !(dt > 0)) return;
    Vec3 vel = (p->position() - prevPosition) / dt;
    // This is the change of speed itself, not divided by dt. A landing that takes the vertical
    // speed from -6 to 0 gives 6, which the subtraction below turns into a downward kick.
    float a = (vel - prevVelocity).y;
    prevPosition = p->position();
    prevVelocity = vel;
    springVelocity -= a;
}

void WeaponRoot::choose_aim_state() {
    const engine::Input& in = world().input();
    playercontroller* pc = controller_.of(player.get());
    bool running = pc && pc->running;
    // Running overrides the aim control, so a sprinting player gets the full sway and the normal
    // bob. With maxSway at 10, aiming lowers the sway to 4.
    bool aiming = (in.button(game::input::aim) || in.axis(game::input::aim) > 0.1f) && !running;
    currentsway = aiming ? maxSway / 2.5f : maxSway;
    currentbob = aiming ? aimbob : normalbob;
}

void WeaponRoot::spring_back(float dt) {
    // The pull toward zero grows with the offset, and the damping then shrinks the result. From
    // rest, a kick of -6 becomes -4.8; at dt 0.02 that moves springPos to -0.096.
    springVelocity = (springVelocity - springPos * springElastic) * springDampen;
    springPos = engine::clamp(springPos + springVelocity * dt, -0.3f, 0.3f);
    // Both must be small: speed alone is near zero at the turn of a swing, and offset alone is
    // near zero as it passes the middle.
    if (std::fabs(springVelocity) < springVelocityThreshold && std::fabs(springPos) < springPositionThreshold) {
        springVelocity = 0;
        springPos = 0;
    }
}

void WeaponRoot::count_steps() {
    engine::CharacterController* cc = character_.of(player.get());
    // In the air the counter keeps its phase; only standing still on the ground resets it, which
    // brings both sines back to zero.
    if (!cc || !cc->is_grounded()) return;
    if (cc->velocity().length() > 0.2f) {
        headbobStepCounter += engine::distance(parentLastPosition, parent_position()) * headbobSpeed;
    } else {
        headbobStepCounter = 0;
    }
}

void WeaponRoot::roll(float dt) {
    playercontroller* pc = controller_.of(player.get());
    float x = pc ? pc->localvelocity.x : 0.0f;
    // Sideways speeds up to 0.2 either way count as none, so the holder settles level. A speed of
    // 2 with a sway of 10 asks for a roll of 20.
    currentrotation = (x > 0.2f || x < -0.2f) ? x * currentsway : 0.0f;
    engine::Entity& holder = entity();
    holder.set_local_rotation(
        engine::slerp(holder.local_rotation(), engine::Quat::euler(0, 0, currentrotation), moveSpeed * dt));
}

}  // namespace player
