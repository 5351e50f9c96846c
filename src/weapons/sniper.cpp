// The bolt-action rifle.
#include "weapons/sniper.h"

namespace weapons {

void sniper::describe(engine::ClassBuilder<sniper>& b) {
    describe_placement(b);
    describe_sounds(b);
    describe_magazine_size(b);
    describe_hitscan(b);
    describe_fire_anim(b);
    b.field("ejectshellAnim", &sniper::ejectshellAnim).field("hideAnim", &sniper::hideAnim);
    describe_case(b);
    describe_rounds(b);
    b.field("muzzle", &sniper::muzzle).field("clipShell", &sniper::clipShell);
    describe_state(b);
    describe_tail(b);
}

// ---- drawing ------------------------------------------------------------------------------

bool sniper::check_setup() {
    engine::RequiredRefs refs(*this);
    need_firearm_refs(refs);
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {reloadAnim, "reloadAnim"},
                             {readyAnim, "readyAnim"},
                             {ejectshellAnim, "ejectshellAnim"},
                             {hideAnim, "hideAnim"}});
}

// ---- shooting and reloading ---------------------------------------------------------------

void sniper::fire() {
    if (!may_shoot()) return;
    start_cycle(setfire());
    if (currentammo <= 0) reload();
}

void sniper::reload() {
    if (!may_reload()) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload());
    start_routine(deactivateShell(L * 0.5f));
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine sniper::setfire() {
    int c = currentammo;
    discharge(1);
    kick_and_recoil();
    // No bolt stroke after the last round: the reload ends with one.
    if (c < 2) co_return;
    co_await engine::wait_seconds(clip_length(fireAnim));
    play_clip(ejectshellAnim);
    play_on(myAudioSource.get(), readySound);
    start_routine(ejectshell(shellejectdelay));
    co_await engine::wait_seconds(clip_length(ejectshellAnim));
}

engine::Routine sniper::setreload() {
    int n = rounds_for_reload();
    lock();
    play_on(myAudioSource.get(), reloadSound);
    play_clip(reloadAnim);
    ammoToReload = n;
    ammo -= n;
    currentammo += n;
    co_await engine::wait_seconds(clip_length(reloadAnim));
    // The bolt is worked to chamber the first round.
    play_on(myAudioSource.get(), readySound);
    play_clip(ejectshellAnim);
    co_await engine::wait_seconds(clip_length(ejectshellAnim));
    unlock();
}

}  // namespace weapons
