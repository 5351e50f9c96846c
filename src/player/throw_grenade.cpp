// The grenade throw.
#include "player/throw_grenade.h"

#include "platform/anim/animation.h"
#include "platform/physics/physics.h"
#include "platform/core/world.h"
#include "player/messages.h"

namespace player {

// throwstuff is bound to a message name, so a throw begins when that message arrives, not from a
// per-frame update.
void throwgrenade::describe(engine::ClassBuilder<throwgrenade>& b) {
    b.field("throwforce", &throwgrenade::throwforce)
        .field("ejectdelay", &throwgrenade::ejectdelay)
        .field("projectile", &throwgrenade::projectile)
        .field("throwSound", &throwgrenade::throwSound)
        .field("myAudioSource", &throwgrenade::myAudioSource)
        .handler(game::message::throw_grenade, &throwgrenade::throwstuff);
}

// The playing animation is the only gate: while one runs the call does nothing, and without an
// Animation component no call is held back.
void throwgrenade::throwstuff() {
    auto* anim = entity().find_component<engine::Animation>();
    // One throw at a time.
    if (anim && anim->is_playing()) return;
    start_routine(throwprojectile(ejectdelay));
    if (myAudioSource)
        engine::play_at_random_pitch(*myAudioSource, throwSound, world().random(), 0.9f, 1.0f);
    if (anim) anim->play("throwAnim");
}

// Template and pose are read after the wait, so the grenade leaves from where the arm is at
// release. With throwforce 200 the push is 50 up and 200 forward in the copy's own axes.
engine::Routine throwgrenade::throwprojectile(float waitTime) {
    co_await engine::wait_seconds(waitTime);
    engine::Entity* grenade = projectile.get();
    if (!grenade) co_return;
    engine::Entity& self = entity();
    engine::Entity* copy = world().copy_object(*grenade, self.position(), self.rotation());
    // Forward and a quarter of it upwards, as a continuous force over one physics step.
    if (auto* body = copy->find_component<engine::Rigidbody>())
        body->add_relative_force({0, throwforce * 0.25f, throwforce});
}

}  // namespace player
