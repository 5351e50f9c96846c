// The two-muzzle launcher: the shared firearm steps, with its own muzzles and its reload in two
// loading steps.
#include "weapons/thumper.h"

#include <algorithm>

namespace weapons {

void Thumper::describe(engine::ClassBuilder<Thumper>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    describe_hitscan(b);
    describe_clips(b);
    describe_case(b);
    describe_rounds(b);
    b.field("muzzleLeft", &Thumper::muzzleLeft)
        .field("muzzleRight", &Thumper::muzzleRight)
        .field("clipShellLeft", &Thumper::clipShellLeft)
        .field("clipShellRight", &Thumper::clipShellRight);
    describe_state(b);
    describe_tail(b);
}

void Thumper::need_own(engine::RequiredRefs& refs) {
    refs.field(muzzleLeft, "muzzleLeft");
    refs.field(muzzleRight, "muzzleRight");
}

void Thumper::reload() {
    if (!may_reload()) return;
    start_routine(ejectshell(shellejectdelay));
    start_routine(setreload(clip_length(reloadAnim)));
    play_reload();
}

// Each loading step moves up to `ammoToReload` rounds, and only what the reserve still holds:
// with one round left for two steps, the second step loads nothing.
engine::Routine Thumper::setreload(float waitTime) {
    lock();
    ammoToReload = std::min(ammoToReload, ammo);
    co_await engine::wait_seconds(0.5f * waitTime);
    move_rounds();
    co_await engine::wait_seconds(0.2f * waitTime);
    move_rounds();
    co_await engine::wait_seconds(0.3f * waitTime);
    unlock();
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
