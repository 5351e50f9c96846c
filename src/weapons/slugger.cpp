// The projectile weapon that ejects a case with every shot.
#include "weapons/slugger.h"

namespace weapons {

// Builds each shot, case and reload from steps inherited from MagazineWeapon. onstart() makes the
// weapon ready to aim and fire; fire() runs the shot and calls reload() itself once currentammo is
// down to zero. The timed parts run as routines beside the call that starts them, so fire() and
// reload() do not wait for them.
void slugger::describe(engine::ClassBuilder<slugger>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_projectile(b);
    describe_magazine_size(b);
    b.field("shell", &slugger::shell)
        .field("shellPos", &slugger::shellPos)
        .field("clipShell", &slugger::clipShell)
        .field("shellejectdelay", &slugger::shellejectdelay);
    describe_clips(b);
    describe_rounds(b);
    describe_state(b);
    describe_player(b);
    describe_handlers(b);
}

// ---- drawing and putting away -------------------------------------------------------------

bool slugger::check_setup() {
    engine::RequiredRefs refs(*this);
    need_common(refs);
    need_projectile(refs);
    return check_clips(refs);
}

void slugger::onstart() {
    // begin_draw() runs only after the setup check passes; if either returns false, canaim and
    // canfire are left as they were.
    if (!check_setup() || !begin_draw()) return;
    if (clipShell) clipShell->set_active(true);
    play_ready();
    canaim = true;
    canfire = true;
}

// ---- every frame --------------------------------------------------------------------------

void slugger::update() { step_without_spread(); }

// ---- shooting and reloading ---------------------------------------------------------------

void slugger::fire() {
    if (!may_fire()) return;
    kick(-0.05f, -0.01f);
    send_recoil();
    start_routine(flashthemuzzle());
    launch_projectile();
    start_routine(ejectshell(shellejectdelay));
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.0f);
    play_fire_and_count();
    if (currentammo <= 0) reload();
}

void slugger::reload() {
    if (!usable() || animation_playing() || !canreload || isreloading) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload(L));
    play_reload();
    // With a 2 s reload clip the clip shell is hidden for 1 s and is back for the second half.
    start_routine(deactivateShell(L * 0.5f));
    take_rounds();
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine slugger::deactivateShell(float waitTime) {
    if (clipShell) clipShell->set_active(false);
    co_await engine::wait_seconds(waitTime);
    // clipShell may be unset, so it is tested afresh after the wait instead of relying on the
    // first test.
    if (clipShell) clipShell->set_active(true);
}

engine::Routine slugger::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {20, 80, 0}, {35, 45, 0});
}

}  // namespace weapons
