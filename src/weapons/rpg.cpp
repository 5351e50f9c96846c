// The rocket launcher.
#include "weapons/rpg.h"

namespace weapons {

// Runs a launcher whose loaded rocket is a visible model. A shot hides the model and places a copy
// of the projectile template at projectilePos; the reload routine shows the model again partway
// through, and show_load() sets it from currentammo.
void RPG::describe(engine::ClassBuilder<RPG>& b) {
    describe_head(b);
    b.field("smoothdamping", &RPG::smoothdamping)
        .field("recoil", &RPG::recoil)
        .field("rocket", &RPG::rocket)
        .field("projectile", &RPG::projectile)
        .field("projectilePos", &RPG::projectilePos)
        .field("muzzle", &RPG::muzzle);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_player(b);
    describe_handlers(b);
}

void RPG::need_own(engine::RequiredRefs& refs) {
    refs.field(rocket, "rocket");
    refs.field(projectile, "projectile");
    refs.field(projectilePos, "projectilePos");
    refs.field(muzzle, "muzzle");
}

// The rocket shows only while the launcher is loaded, also when it is drawn empty.
void RPG::show_load() {
    if (rocket) rocket->set_active(currentammo > 0);
}

void RPG::fire() {
    if (!may_fire()) return;
    start_routine(flashthemuzzle());
    kick(-0.05f, -0.01f);
    send_recoil();
    // Hidden outright and not through show_load(), which would go by currentammo. The copy appears
    // in the same step, so the rocket seems to leave the launcher.
    if (rocket) rocket->set_active(false);
    copy_at(projectile, projectilePos);
    finish_shot();
}

void RPG::reload() { reload_at_once(); }

// With a waitTime of 2 seconds the model is back after 0.8.
engine::Routine RPG::setreload(float waitTime) { return reload_showing(rocket, 0.4f, waitTime); }

engine::Routine RPG::flashthemuzzle() { return flash(muzzle); }

}  // namespace weapons
