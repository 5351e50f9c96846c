// The kit's grenade and the timed remover.
#include "platform/fp_kit_grenade.h"

#include "platform/physics.h"
#include "platform/world.h"

namespace engine {

// Sets a grenade off by fuse or by a hard contact, and removes other objects after a delay. The
// fuse reaches Explode through its registered name, a contact calls it directly.
void Grenade::describe(ClassBuilder<Grenade>& b) {
    b.field("fuse", &Grenade::fuse)
        .field("impact_speed", &Grenade::impact_speed)
        .field("explosion", &Grenade::explosion)
        .handler("Explode", &Grenade::Explode);
}

void Grenade::start() { invoke("Explode", fuse); }

void Grenade::on_collision_enter(const Collision& collision) {
    if (impact_speed > 0 && collision.relative_velocity.length() >= impact_speed) Explode();
}

void Grenade::Explode() {
    // The fuse and several contacts can each get here; the first one wins.
    if (exploded_) return;
    exploded_ = true;
    GameObject& self = game_object();
    // Without an explosion set, the grenade just disappears.
    if (GameObject* blast = explosion.get()) world().instantiate(*blast, self.position(), Quat::identity());
    world().destroy(&self);
}

void TimedRemoval::describe(ClassBuilder<TimedRemoval>& b) { b.field("lifetime", &TimedRemoval::lifetime); }

void TimedRemoval::start() { world().destroy(&game_object(), lifetime); }

}  // namespace engine
