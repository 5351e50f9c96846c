// The rocket launcher.
#include "weapons/rpg.h"

namespace weapons {

void RPG::describe(engine::ClassBuilder<RPG>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    describe_recoil(b);
    b.field("rocket", &RPG::rocket)
        .field("projectile", &RPG::projectile)
        .field("projectilePos", &RPG::projectilePos)
        .field("muzzle", &RPG::muzzle);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_tail(b);
}

void RPG::need_own(engine::RequiredRefs& refs) {
    refs.field(rocket, "rocket");
    refs.field(muzzle, "muzzle");
}

void RPG::show_load() {
    if (rocket) rocket->set_active(currentammo > 0);
}

void RPG::fire() {
    if (!may_fire()) return;
    start_routine(flashthemuzzle());
    kick_and_recoil();
    if (rocket) rocket->set_active(false);
    launch_projectile();
    shot_sound_and_clip(fireAnimSpeed);
    end_shot();
}

engine::Routine RPG::setreload(float waitTime) { return reload_showing(rocket, 0.4f, waitTime); }

}  // namespace weapons
