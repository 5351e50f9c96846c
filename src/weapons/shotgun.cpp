// The pump shotgun.
#include "weapons/shotgun.h"

namespace weapons {

void shotgun::describe(engine::ClassBuilder<shotgun>& b) {
    describe_placement(b);
    describe_magazine_size(b);
    b.field("handshell", &shotgun::handshell)
        .field("emptySound", &shotgun::emptySound)
        .field("fireSound", &shotgun::fireSound)
        .field("pumpSound", &shotgun::pumpSound)
        .field("readySound", &shotgun::readySound)
        .field("reloadonceSound", &shotgun::reloadonceSound)
        .field("reloadlastSound", &shotgun::reloadlastSound);
    describe_hitscan(b);
    b.field("fireAnim", &shotgun::fireAnim)
        .field("toreloadAnim", &shotgun::toreloadAnim)
        .field("reloadonceAnim", &shotgun::reloadonceAnim)
        .field("reloadlastAnim", &shotgun::reloadlastAnim)
        .field("readyAnim", &shotgun::readyAnim)
        .field("pumpAnim", &shotgun::pumpAnim)
        .field("hideAnim", &shotgun::hideAnim);
    describe_case(b);
    describe_rounds(b);
    b.field("muzzle", &shotgun::muzzle);
    describe_state(b);
    describe_tail(b);
}

// ---- drawing ------------------------------------------------------------------------------

bool shotgun::check_setup() {
    engine::RequiredRefs refs(*this);
    need_firearm_refs(refs);
    refs.field(handshell, "handshell");
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {toreloadAnim, "toreloadAnim"},
                             {reloadonceAnim, "reloadonceAnim"},
                             {reloadlastAnim, "reloadlastAnim"},
                             {readyAnim, "readyAnim"},
                             {pumpAnim, "pumpAnim"},
                             {hideAnim, "hideAnim"}});
}

void shotgun::onstart() {
    if (!check_setup()) return;
    handshell->set_active(false);
    if (!begin_draw()) return;
    // A reload cut off by a put-away starts again to top the weapon up.
    if (take_cut_reload()) reload();
    if (isreloading) return;
    show_ready();
}

// ---- shooting and reloading ---------------------------------------------------------------

void shotgun::fire() {
    if (!may_shoot()) return;
    kick_and_recoil();
    start_cycle(setfire());
    if (currentammo <= 0) reload();
}

void shotgun::reload() {
    if (may_reload()) start_routine(setreload());
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine shotgun::setfire() {
    int c = currentammo;
    discharge(1);
    co_await engine::wait_seconds(clip_length(fireAnim));
    // After the last shell the pump stays shut; its case comes out when the reload closes.
    if (c < 2) co_return;
    play_on(myAudioSource.get(), pumpSound);
    play_clip(pumpAnim);
    start_routine(ejectshell(shellejectdelay));
    co_await engine::wait_seconds(clip_length(pumpAnim));
}

engine::Routine shotgun::setreload() {
    int full = ammoToReload;
    ammoToReload = rounds_for_reload();
    lock();
    play_clip(toreloadAnim);
    co_await engine::wait_seconds(clip_length(toreloadAnim));
    // One shell at a time, until the weapon is full or the reserve is empty.
    while (currentammo < full && ammo > 0) {
        float length = clip_length(reloadonceAnim);
        play_clip(reloadonceAnim);
        play_on(myAudioSource.get(), reloadonceSound);
        if (handshell) handshell->set_active(true);
        co_await engine::wait_seconds(length * 0.4f);
        take_one_round();
        if (handshell) handshell->set_active(false);
        co_await engine::wait_seconds(length * 0.6f);
    }
    play_on(myAudioSource.get(), reloadlastSound);
    play_clip(reloadlastAnim);
    start_routine(ejectshell(shellejectdelay * 1.5f));
    co_await engine::wait_seconds(clip_length(reloadlastAnim));
    unlock();
}

}  // namespace weapons
