// The bolt-action rifle.
#include "weapons/sniper.h"

namespace weapons {

// Runs a rifle whose shot and reload are each one routine that waits out its animation clips in
// turn. fire() and reload() check that they may run, then hand setfire() or setreload() to an
// inherited starter; firing the last round leads straight to a reload() call. setreload() shifts
// rounds from ammo to currentammo before its first wait, so a reload cut off midway has them
// already, and onstart() deals with that case before it shows the weapon as ready.
void sniper::describe(engine::ClassBuilder<sniper>& b) {
    // Each range() belongs to the field named just before it: ammoToReload must be at least 1,
    // while ammo and currentammo may be 0.
    b.field("normalposition", &sniper::normalposition)
        .field("aimposition", &sniper::aimposition)
        .field("retractPos", &sniper::retractPos)
        .field("aimFOV", &sniper::aimFOV)
        .field("normalFOV", &sniper::normalFOV)
        .field("weaponnormalFOV", &sniper::weaponnormalFOV)
        .field("weaponaimFOV", &sniper::weaponaimFOV)
        .field("speed", &sniper::speed)
        .field("myAudioSource", &sniper::myAudioSource)
        .field("fireAudioSource", &sniper::fireAudioSource)
        .field("emptySound", &sniper::emptySound)
        .field("fireSound", &sniper::fireSound)
        .field("readySound", &sniper::readySound)
        .field("reloadSound", &sniper::reloadSound)
        .field("ammoToReload", &sniper::ammoToReload)
        .range(1, max_rounds)
        .own("ammoToReloadStatic", &sniper::ammoToReloadStatic)
        .field("projectilecount", &sniper::projectilecount)
        .range(1, engine::HitscanFirer::max_projectile_count)
        .field("inaccuracy", &sniper::inaccuracy)
        .field("spreadNormal", &sniper::spreadNormal)
        .field("spreadAim", &sniper::spreadAim)
        .field("force", &sniper::force)
        .field("damage", &sniper::damage)
        .field("range", &sniper::range)
        .field("smoothdamping", &sniper::smoothdamping)
        .field("recoil", &sniper::recoil)
        .field("fireAnim", &sniper::fireAnim)
        .field("fireAnimSpeed", &sniper::fireAnimSpeed)
        .range(0.05, 20)
        .field("reloadAnim", &sniper::reloadAnim)
        .field("readyAnim", &sniper::readyAnim)
        .field("ejectshellAnim", &sniper::ejectshellAnim)
        .field("hideAnim", &sniper::hideAnim)
        .field("shell", &sniper::shell)
        .field("shellPos", &sniper::shellPos)
        .field("shellejectdelay", &sniper::shellejectdelay)
        .field("ammo", &sniper::ammo)
        .range(0, max_rounds)
        .field("currentammo", &sniper::currentammo)
        .range(0, max_rounds)
        .field("muzzle", &sniper::muzzle)
        .field("clipShell", &sniper::clipShell)
        .field("weaponcamera", &sniper::weaponcamera)
        .field("recoilCamera", &sniper::recoilCamera)
        .field("runXrotation", &sniper::runXrotation)
        .own("nextField", &sniper::nextField)
        .own("weaponnextfield", &sniper::weaponnextfield)
        .own("wantedrotation", &sniper::wantedrotation)
        .own("canaim", &sniper::canaim)
        .own("canfire", &sniper::canfire)
        .own("canreload", &sniper::canreload)
        .own("retract", &sniper::retract)
        .own("isreloading", &sniper::isreloading)
        .field("grenadethrower", &sniper::grenadethrower)
        .field("rayfirer", &sniper::rayfirer)
        .field("player", &sniper::player)
        .own("aijm", &sniper::aijm);
    // "Fire" goes to the inherited Fire(), not to fire() below, and "aim2" reaches an empty
    // method, so that message changes nothing here.
    b.handler("onstart", &sniper::onstart)
        .handler(game::message::draw, &sniper::doNormal)
        .handler(game::message::retract, &sniper::doRetract)
        .handler("aim1", &sniper::aim1)
        .handler("aim2", &sniper::aim2)
        .handler("Fire", &sniper::Fire)
        .handler("granat", &sniper::granat)
        .handler("reload", &sniper::reload);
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

void sniper::onstart() {
    if (!check_setup()) return;
    begin_draw();
    // The rounds of a cut-off reload are in already.
    if (release_cut_reload()) return;
    if (clipShell) clipShell->set_active(true);
    show_ready();
}

// ---- shooting and reloading ---------------------------------------------------------------

void sniper::fire() {
    if (!may_shoot()) return;
    start_cycle(setfire());
    // This test relies on setfire() having run up to its first wait, so that discharge() is
    // already done. From one round left, currentammo is then 0 and the reload is tried in the same
    // call.
    if (currentammo <= 0) reload();
}

void sniper::reload() {
    if (!may_reload()) return;
    float L = clip_length(reloadAnim);
    start_reload(setreload());
    // Half of the reload clip alone, without the bolt stroke: for a 2 s clip the clip shell is
    // back after 1 s, before the stroke begins.
    start_routine(deactivateShell(L * 0.5f));
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine sniper::setfire() {
    // Read before discharge(), so it counts the round being fired: 2 means one is left to chamber,
    // 1 means this shot empties the magazine.
    int c = currentammo;
    discharge(1);
    kick_and_recoil();
    // No bolt stroke after the last round: the reload ends with one.
    if (c < 2) co_return;
    co_await engine::wait_seconds(clip_length(fireAnim));
    play_clip(ejectshellAnim);
    play_on(myAudioSource.get(), readySound);
    // Runs beside the stroke, so shellejectdelay counts from the start of ejectshellAnim, not from
    // the shot.
    start_routine(ejectshell(shellejectdelay));
    co_await engine::wait_seconds(clip_length(ejectshellAnim));
}

engine::Routine sniper::setreload() {
    int n = rounds_for_reload();
    lock();
    play_on(myAudioSource.get(), reloadSound);
    play_clip(reloadAnim);
    ammoToReload = n;
    // The sum of ammo and currentammo stays the same: with 200 in reserve, 0 loaded and n at 20,
    // they become 180 and 20. Keep both lines ahead of the wait, since onstart() counts on a
    // cut-off reload having moved its rounds.
    ammo -= n;
    currentammo += n;
    co_await engine::wait_seconds(clip_length(reloadAnim));
    // The bolt is worked to chamber the first round.
    play_on(myAudioSource.get(), readySound);
    play_clip(ejectshellAnim);
    co_await engine::wait_seconds(clip_length(ejectshellAnim));
    // Reached only after both clips: a 2 s reload and a 1 s bolt stroke keep the weapon locked for
    // 3 s.
    unlock();
}

engine::Routine sniper::deactivateShell(float waitTime) {
    if (clipShell) clipShell->set_active(false);
    co_await engine::wait_seconds(waitTime);
    if (clipShell) clipShell->set_active(true);
}

engine::Routine sniper::ejectshell(float waitTime) {
    return eject_case(waitTime, shell, shellPos, {30, 80, 0}, {500, 20, 800});
}

}  // namespace weapons
