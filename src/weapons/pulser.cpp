// The projectile weapon without cases.
#include "weapons/pulser.h"

namespace weapons {

// Runs a weapon that launches a projectile with each shot and throws out no case. A draw allows
// aiming and shooting only after the set-up check and begin_draw() have both agreed; from then on
// the shared per-frame step drives it. fire() asks for reload() itself when the shot leaves the
// magazine empty.
void pulser::describe(engine::ClassBuilder<pulser>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_projectile(b);
    describe_magazine_size(b);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_player(b);
    describe_handlers(b);
}

// ---- drawing and putting away -------------------------------------------------------------

bool pulser::check_setup() {
    engine::RequiredRefs refs(*this);
    need_common(refs);
    need_projectile(refs);
    return check_clips(refs);
}

void pulser::onstart() {
    // The order matters: a failed set-up check keeps begin_draw() from running at all. If either
    // one refuses, no ready clip plays and neither permission below is granted.
    if (!check_setup() || !begin_draw()) return;
    play_ready();
    canaim = true;
    canfire = true;
}

// ---- every frame --------------------------------------------------------------------------

void pulser::update() { step_without_spread(); }

// ---- shooting and reloading ---------------------------------------------------------------

void pulser::fire() {
    if (!may_fire()) return;
    kick(-0.05f, -0.01f);
    send_recoil();
    start_routine(flashthemuzzle());
    launch_projectile();
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.0f);
    play_fire_and_count();
    if (currentammo <= 0) reload();
}

void pulser::reload() {
    // The reload animation itself keeps a second reload from starting.
    if (!usable() || animation_playing() || !canreload) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload(L));
    play_reload();
    take_rounds();
}

}  // namespace weapons
