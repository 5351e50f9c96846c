// The crossbow.
#include "weapons/crossbow.h"

namespace weapons {

// Fires a single projectile per shot and keeps the visible arrow in step with the load. fire hides
// the arrow and launches a copy of the projectile, show_load sets the arrow by the rounds left,
// and setreload hands it to the reload routine.
void crossbow::describe(engine::ClassBuilder<crossbow>& b) {
    describe_head(b);
    b.field("smoothdamping", &crossbow::smoothdamping)
        .field("recoil", &crossbow::recoil)
        .field("arrow", &crossbow::arrow)
        .field("projectile", &crossbow::projectile)
        .field("projectilePos", &crossbow::projectilePos);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_player(b);
    describe_handlers(b);
}

void crossbow::need_own(engine::RequiredRefs& refs) {
    refs.field(arrow, "arrow");
    refs.field(projectile, "projectile");
    refs.field(projectilePos, "projectilePos");
}

// The arrow shows only while the crossbow is loaded, also when it is drawn empty.
void crossbow::show_load() {
    if (arrow) arrow->set_active(currentammo > 0);
}

void crossbow::fire() {
    // Comes before everything else, so a refused shot causes no kick or recoil and leaves the
    // arrow in place.
    if (!may_fire()) return;
    kick(-0.05f, -0.01f);
    send_recoil();
    if (arrow) arrow->set_active(false);
    copy_at(projectile, projectilePos);
    finish_shot();
}

void crossbow::reload() { reload_at_once(); }

engine::Routine crossbow::setreload(float waitTime) {
    return reload_showing(arrow, 0.6f, waitTime);
}

}  // namespace weapons
