// The kit's grenade and the timed remover.
#include "platform/kit/grenade.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "platform/core/world.h"

namespace engine {

void Grenade::describe(ClassBuilder<Grenade>& b) {
    b.field("fuse", &Grenade::fuse)
        .field("impact_speed", &Grenade::impact_speed)
        .field("explosion", &Grenade::explosion)
        .handler("Explode", &Grenade::Explode);
}

void Grenade::awake() { made_at_ = world().time(); }

// The fuse burns from the moment the grenade was made (it left the hand), not from its first
// frame; it is read here so that whoever made the copy may still set it.
void Grenade::start() {
    call_later("Explode", std::max(fuse - static_cast<float>(world().time() - made_at_), 0.0f));
}

void Grenade::on_collision_enter(const Collision& collision) {
    if (impact_speed > 0 && collision.relative_velocity.length() >= impact_speed) Explode();
}

void Grenade::Explode() {
    if (exploded_) return;
    exploded_ = true;
    Entity& self = entity();
    if (Entity* blast = explosion.get()) world().copy_object(*blast, self.position(), Quat::identity());
    world().destroy(&self);
}

void TimedRemoval::describe(ClassBuilder<TimedRemoval>& b) { b.field("lifetime", &TimedRemoval::lifetime); }

void TimedRemoval::start() { world().destroy(&entity(), lifetime); }

}  // namespace engine
