// The crossbow.
#include "weapons/crossbow.h"

namespace weapons {

void crossbow::describe(engine::ClassBuilder<crossbow>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    describe_recoil(b);
    b.field("arrow", &crossbow::arrow)
        .field("projectile", &crossbow::projectile)
        .field("projectilePos", &crossbow::projectilePos);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_tail(b);
}

void crossbow::need_own(engine::RequiredRefs& refs) { refs.field(arrow, "arrow"); }

void crossbow::show_load() {
    if (arrow) arrow->set_active(currentammo > 0);
}

// No muzzle flash.
void crossbow::fire() {
    if (!may_fire()) return;
    kick_and_recoil();
    if (arrow) arrow->set_active(false);
    launch_projectile();
    shot_sound_and_clip(fireAnimSpeed);
    end_shot();
}

engine::Routine crossbow::setreload(float waitTime) {
    return reload_showing(arrow, 0.6f, waitTime);
}

}  // namespace weapons
