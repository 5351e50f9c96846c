// The pump shotgun.
#include "weapons/shotgun.h"

namespace weapons {

// Runs a gun that works in timed stages: the shot, the pump stroke and a reload that loads one
// shell at a time. fire() starts setfire() as a cycle and asks for reload() when the magazine is
// empty; reload() in turn starts setreload(), which keeps the weapon locked until its closing clip
// has ended. The two routines divide the ejection of cases between them: the pump throws out a
// case while shells remain, and the closing of the reload throws out the last one. The waits
// follow the lengths of the clips, so exchanging a clip also changes the handling of the gun.
void shotgun::describe(engine::ClassBuilder<shotgun>& b) {
    b.field("normalposition", &shotgun::normalposition)
        .field("aimposition", &shotgun::aimposition)
        .field("retractPos", &shotgun::retractPos)
        .field("aimFOV", &shotgun::aimFOV)
        .field("normalFOV", &shotgun::normalFOV)
        .field("weaponnormalFOV", &shotgun::weaponnormalFOV)
        .field("weaponaimFOV", &shotgun::weaponaimFOV)
        .field("speed", &shotgun::speed)
        .field("myAudioSource", &shotgun::myAudioSource)
        .field("fireAudioSource", &shotgun::fireAudioSource)
        .field("ammoToReload", &shotgun::ammoToReload)
        .range(1, max_rounds)
        .own("ammoToReloadStatic", &shotgun::ammoToReloadStatic)
        .field("handshell", &shotgun::handshell)
        .field("emptySound", &shotgun::emptySound)
        .field("fireSound", &shotgun::fireSound)
        .field("pumpSound", &shotgun::pumpSound)
        .field("readySound", &shotgun::readySound)
        .field("reloadonceSound", &shotgun::reloadonceSound)
        .field("reloadlastSound", &shotgun::reloadlastSound)
        .field("projectilecount", &shotgun::projectilecount)
        .range(1, engine::HitscanFirer::max_projectile_count)
        .field("inaccuracy", &shotgun::inaccuracy)
        .field("spreadNormal", &shotgun::spreadNormal)
        .field("spreadAim", &shotgun::spreadAim)
        .field("force", &shotgun::force)
        .field("damage", &shotgun::damage)
        .field("range", &shotgun::range)
        .field("smoothdamping", &shotgun::smoothdamping)
        .field("recoil", &shotgun::recoil)
        .field("fireAnim", &shotgun::fireAnim)
        .field("toreloadAnim", &shotgun::toreloadAnim)
        .field("reloadonceAnim", &shotgun::reloadonceAnim)
        .field("reloadlastAnim", &shotgun::reloadlastAnim)
        .field("readyAnim", &shotgun::readyAnim)
        .field("pumpAnim", &shotgun::pumpAnim)
        .field("hideAnim", &shotgun::hideAnim)
        .field("shell", &shotgun::shell)
        .field("shellPos", &shotgun::shellPos)
        .field("shellejectdelay", &shotgun::shellejectdelay)
        .field("ammo", &shotgun::ammo)
        .range(0, max_rounds)
        .field("currentammo", &shotgun::currentammo)
        .range(0, max_rounds)
        .field("muzzle", &shotgun::muzzle)
        .field("weaponcamera", &shotgun::weaponcamera)
        .field("recoilCamera", &shotgun::recoilCamera)
        .field("runXrotation", &shotgun::runXrotation)
        .own("nextField", &shotgun::nextField)
        .own("weaponnextfield", &shotgun::weaponnextfield)
        .own("wantedrotation", &shotgun::wantedrotation)
        .own("canaim", &shotgun::canaim)
        .own("canfire", &shotgun::canfire)
        .own("canreload", &shotgun::canreload)
        .own("retract", &shotgun::retract)
        .own("isreloading", &shotgun::isreloading)
        .field("grenadethrower", &shotgun::grenadethrower)
        .field("rayfirer", &shotgun::rayfirer)
        .field("player", &shotgun::player)
        .own("aijm", &shotgun::aijm);
    b.handler("onstart", &shotgun::onstart)
        .handler(game::message::draw, &shotgun::doNormal)
        .handler(game::message::retract, &shotgun::doRetract)
        .handler("aim1", &shotgun::aim1)
        .handler("aim2", &shotgun::aim2)
        .handler("Fire", &shotgun::Fire)
        .handler("granat", &shotgun::granat)
        .handler("reload", &shotgun::reload);
}

// ---- drawing ------------------------------------------------------------------------------

bool shotgun::check_setup() {
    engine::RequiredRefs refs(*this);
    need_firearm_refs(refs);
    // onstart() uses this reference without testing it, so it has to be among the required ones.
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
    begin_draw();
    // A reload stopped early in a loading clip leaves the shell showing in the hand, so it is
    // hidden before anything else is played. The call has to stay below the set-up check, which is
    // what allows it to go without a null test.
    handshell->set_active(false);
    if (restart_cut_reload()) return;
    show_ready();
}

// ---- shooting and reloading ---------------------------------------------------------------

void shotgun::fire() {
    if (!may_shoot()) return;
    kick_and_recoil();
    start_cycle(setfire());
    // This test relies on setfire() having run up to its first wait, where the round has been
    // discharged. If the cycle began later, currentammo would still hold the count from before the
    // shot.
    if (currentammo <= 0) reload();
}

void shotgun::reload() {
    if (may_reload()) start_reload(setreload());
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine shotgun::setfire() {
    // Read before discharge(), so `c` includes the shell being fired. For the last shell c is 1
    // and the routine ends without a pump; with c at 2 the pump runs and one shell is left.
    int c = currentammo;
    // The factor 1 leaves the fire clip at its plain speed, which is why the wait below can use
    // the clip's length unscaled.
    discharge(1);
    co_await engine::wait_seconds(clip_length(fireAnim));
    // After the last shell the pump stays shut; its case comes out when the reload closes.
    if (c < 2) co_return;
    play_on(myAudioSource.get(), pumpSound);
    play_clip(pumpAnim);
    // Runs beside the pump clip and is not awaited, so the delay of the case does not add to the
    // cycle.
    start_routine(ejectshell(shellejectdelay));
    // Keeps the routine alive until the pump clip has run its length, so the cycle covers the shot
    // and the pump.
    co_await engine::wait_seconds(clip_length(pumpAnim));
}

engine::Routine shotgun::setreload() {
    // Saved first, because the next line replaces the magazine size in the field with the count
    // for this reload. The loop still needs the size as its upper limit.
    int full = ammoToReload;
    ammoToReload = rounds_for_reload();
    // Comes before the first wait, so no frame passes between the start of the reload and the
    // lock.
    lock();
    play_clip(toreloadAnim);
    co_await engine::wait_seconds(clip_length(toreloadAnim));
    // One shell at a time, until the weapon is full or the reserve is empty.
    while (currentammo < full && ammo > 0) {
        float length = clip_length(reloadonceAnim);
        play_clip(reloadonceAnim);
        play_on(myAudioSource.get(), reloadonceSound);
        // Tested anew on each use, since frames pass between these lines and the object may have
        // gone.
        if (handshell) handshell->set_active(true);
        // With a clip of 0.5 seconds the shell is in the hand for 0.2 seconds, then it is counted
        // and hidden, and the other 0.3 seconds pass before the next one. Stopping the reload
        // within the first part leaves the shell uncounted.
        co_await engine::wait_seconds(length * 0.4f);
        take_one_round();
        if (handshell) handshell->set_active(false);
        co_await engine::wait_seconds(length * 0.6f);
    }
    play_on(myAudioSource.get(), reloadlastSound);
    play_clip(reloadlastAnim);
    // The case waits half as long again as after a pump: a shellejectdelay of 0.2 gives 0.3
    // seconds from the start of the closing clip.
    start_routine(ejectshell(shellejectdelay * 1.5f));
    co_await engine::wait_seconds(clip_length(reloadlastAnim));
    // Reached only after the closing clip has run out, so the weapon stays locked through the
    // whole reload.
    unlock();
}

engine::Routine shotgun::ejectshell(float waitTime) {
    // The first numbers of both vectors have the opposite sign to those of the rotary gun, so the
    // cases leave on the other side.
    return eject_case(waitTime, shell, shellPos, {30, 80, 0}, {500, 20, 800});
}

}  // namespace weapons
