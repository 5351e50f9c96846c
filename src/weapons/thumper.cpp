// The two-muzzle launcher.
#include "weapons/thumper.h"

#include <algorithm>

#include "platform/kit/hitscan_firer.h"

namespace weapons {

void Thumper::describe(engine::ClassBuilder<Thumper>& b) {
    describe_head(b);
    b.field("projectilecount", &Thumper::projectilecount)
        .range(1, engine::HitscanFirer::max_projectile_count)
        .field("inaccuracy", &Thumper::inaccuracy)
        .field("spreadNormal", &Thumper::spreadNormal)
        .field("spreadAim", &Thumper::spreadAim)
        .field("force", &Thumper::force)
        .field("damage", &Thumper::damage)
        .field("range", &Thumper::range)
        .field("smoothdamping", &Thumper::smoothdamping)
        .field("recoil", &Thumper::recoil);
    describe_clips(b);
    b.field("shell", &Thumper::shell)
        .field("shellPos", &Thumper::shellPos)
        .field("shellejectdelay", &Thumper::shellejectdelay);
    describe_rounds(b);
    b.field("muzzleLeft", &Thumper::muzzleLeft)
        .field("muzzleRight", &Thumper::muzzleRight)
        .field("clipShellLeft", &Thumper::clipShellLeft)
        .field("clipShellRight", &Thumper::clipShellRight);
    describe_state(b);
    b.field("rayfirer", &Thumper::rayfirer);
    describe_player(b);
    describe_handlers(b);
}

void Thumper::need_own(engine::RequiredRefs& refs) {
    refs.need(firer_on(rayfirer) != nullptr, "field \"rayfirer\" (an object with a HitscanFirer)");
    refs.field(muzzleLeft, "muzzleLeft");
    refs.field(muzzleRight, "muzzleRight");
}

void Thumper::configure_firer() {
    engine::HitscanFirer* firer = firer_on(rayfirer);
    if (!firer) return;
    firer->spread = inaccuracy;
    firer->damage = damage;
    firer->range = range;
    firer->force = force;
    firer->projectile_count = projectilecount;
}

// Every shot uses the spread of the aiming state it is fired in.
void Thumper::use_spread(bool aiming) {
    inaccuracy = aiming ? spreadAim : spreadNormal;
    if (engine::HitscanFirer* firer = firer_on(rayfirer)) firer->spread = inaccuracy;
}

void Thumper::fire() {
    if (!may_fire()) return;
    kick(-0.05f, -0.01f);
    send_recoil();
    start_routine(flashthemuzzle());
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire);
    finish_shot();
}

void Thumper::reload() {
    if (!may_reload()) return;
    start_routine(ejectshell(shellejectdelay));
    start_routine(setreload(reload_length()));
    play_reload();
}

// Each loading step moves up to `ammoToReload` rounds, and only what the reserve still holds:
// with one round left for two steps, the second step loads nothing.
engine::Routine Thumper::setreload(float waitTime) {
    lock_for_reload(true);
    ammoToReload = std::min(ammoToReload, ammo);
    co_await engine::wait_seconds(0.5f * waitTime);
    move_rounds();
    co_await engine::wait_seconds(0.2f * waitTime);
    move_rounds();
    co_await engine::wait_seconds(0.3f * waitTime);
    lock_for_reload(false);
    ammoToReload = ammoToReloadStatic;
}

// The spent shells drop out without a push.
engine::Routine Thumper::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {}, {});
}

// Started before the shot takes its round: the last round goes out of the right muzzle.
engine::Routine Thumper::flashthemuzzle() {
    return flash(currentammo == 1 ? muzzleRight : muzzleLeft);
}

}  // namespace weapons
