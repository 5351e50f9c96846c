// The six-shot revolver.
#include "weapons/revolver.h"

namespace weapons {

// Runs a six-shot gun whose reload is one long routine that loads round by round. fire() asks for
// reload() when the magazine is empty, and reload() starts setreload(), which locks the weapon,
// opens it, throws out the cases, loads in a loop, closes and unlocks. The routine and
// show_rounds() share bulletactivator: the one counts it up, the other turns it into visible
// cartridges. It is a count for display only, kept apart from currentammo, which decides about
// shooting empty and reloading.
void revolver::describe(engine::ClassBuilder<revolver>& b) {
    b.field("normalposition", &revolver::normalposition)
        .field("aimposition", &revolver::aimposition)
        .field("retractPos", &revolver::retractPos)
        .field("aimFOV", &revolver::aimFOV)
        .field("normalFOV", &revolver::normalFOV)
        .field("weaponnormalFOV", &revolver::weaponnormalFOV)
        .field("weaponaimFOV", &revolver::weaponaimFOV)
        .field("speed", &revolver::speed)
        .field("myAudioSource", &revolver::myAudioSource)
        .field("fireAudioSource", &revolver::fireAudioSource)
        .field("ammoToReload", &revolver::ammoToReload)
        .range(1, max_rounds)
        .own("ammoToReloadStatic", &revolver::ammoToReloadStatic)
        .field("emptySound", &revolver::emptySound)
        .field("fireSound", &revolver::fireSound)
        .field("toreloadSound", &revolver::toreloadSound)
        .field("readySound", &revolver::readySound)
        .field("reloadonceSound", &revolver::reloadonceSound)
        .field("reloadlastSound", &revolver::reloadlastSound)
        .field("projectilecount", &revolver::projectilecount)
        .range(1, engine::HitscanFirer::max_projectile_count)
        .field("bullet1", &revolver::bullet1)
        .field("bullet2", &revolver::bullet2)
        .field("bullet3", &revolver::bullet3)
        .field("bullet4", &revolver::bullet4)
        .field("bullet5", &revolver::bullet5)
        .field("bullet6", &revolver::bullet6)
        .own("bulletactivator", &revolver::bulletactivator)
        .field("inaccuracy", &revolver::inaccuracy)
        .field("spreadNormal", &revolver::spreadNormal)
        .field("spreadAim", &revolver::spreadAim)
        .field("force", &revolver::force)
        .field("damage", &revolver::damage)
        .field("range", &revolver::range)
        .field("smoothdamping", &revolver::smoothdamping)
        .field("recoil", &revolver::recoil)
        .field("fireAnim", &revolver::fireAnim)
        .field("fireAnimSpeed", &revolver::fireAnimSpeed)
        .range(0.05, 20)
        .field("toreloadAnim", &revolver::toreloadAnim)
        .field("reloadonceAnim", &revolver::reloadonceAnim)
        .field("reloadlastAnim", &revolver::reloadlastAnim)
        .field("readyAnim", &revolver::readyAnim)
        .field("hideAnim", &revolver::hideAnim)
        .field("shell", &revolver::shell)
        .field("shellPos", &revolver::shellPos)
        .field("shellejectdelay", &revolver::shellejectdelay)
        .field("ammo", &revolver::ammo)
        .range(0, max_rounds)
        .field("currentammo", &revolver::currentammo)
        .range(0, max_rounds)
        .field("muzzle", &revolver::muzzle)
        .field("weaponcamera", &revolver::weaponcamera)
        .field("recoilCamera", &revolver::recoilCamera)
        .field("runXrotation", &revolver::runXrotation)
        .own("nextField", &revolver::nextField)
        .own("weaponnextfield", &revolver::weaponnextfield)
        .own("wantedrotation", &revolver::wantedrotation)
        .own("canaim", &revolver::canaim)
        .own("canfire", &revolver::canfire)
        .own("canreload", &revolver::canreload)
        .own("retract", &revolver::retract)
        .own("isreloading", &revolver::isreloading)
        .field("grenadethrower", &revolver::grenadethrower)
        .field("rayfirer", &revolver::rayfirer)
        .field("player", &revolver::player)
        .own("aijm", &revolver::aijm);
    // Messages are matched by these strings, so renaming a method leaves its message name as it
    // is. "Fire" goes to the inherited Fire, not to the fire() defined below.
    b.handler("onstart", &revolver::onstart)
        .handler(game::message::draw, &revolver::doNormal)
        .handler(game::message::retract, &revolver::doRetract)
        .handler("aim1", &revolver::aim1)
        .handler("Fire", &revolver::Fire)
        .handler("granat", &revolver::granat)
        .handler("reload", &revolver::reload);
}

// ---- drawing ------------------------------------------------------------------------------

bool revolver::check_setup() {
    engine::RequiredRefs refs(*this);
    need_firearm_refs(refs);
    // show_rounds() tolerates a missing cartridge, but the set-up asks for each of them, so that a
    // gap is reported by its field name.
    refs.field(bullet1, "bullet1")
        .field(bullet2, "bullet2")
        .field(bullet3, "bullet3")
        .field(bullet4, "bullet4")
        .field(bullet5, "bullet5")
        .field(bullet6, "bullet6");
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {toreloadAnim, "toreloadAnim"},
                             {reloadonceAnim, "reloadonceAnim"},
                             {reloadlastAnim, "reloadlastAnim"},
                             {readyAnim, "readyAnim"},
                             {hideAnim, "hideAnim"}});
}

void revolver::onstart() {
    if (!check_setup()) return;
    begin_draw();
    // A true result means that a reload is under way again. The ready step is then skipped, as
    // both would use the same animation player.
    if (restart_cut_reload()) return;
    show_ready();
}

// ---- every frame --------------------------------------------------------------------------

void revolver::show_rounds() {
    // Any other count leaves the cylinder as it is.
    if (bulletactivator < 0 || bulletactivator > 6) return;
    // The array holds pointers to the fields, so no reference is copied. Its order is the order in
    // which the cartridges appear.
    const Ref<engine::Entity>* cartridges[] = {&bullet1, &bullet2, &bullet3,
                                               &bullet4, &bullet5, &bullet6};
    // With bulletactivator at 2, bullet1 and bullet2 are switched on and the other four off; 0
    // hides them all and 6 shows them all.
    for (int i = 0; i < 6; ++i) {
        if (const Ref<engine::Entity>& c = *cartridges[i]) c->set_active(i < bulletactivator);
    }
}

// ---- shooting and reloading ---------------------------------------------------------------

void revolver::fire() {
    if (!may_shoot()) return;
    kick_and_recoil();
    discharge(fireAnimSpeed);
    // The spent cases stay in the cylinder until the reload throws them out.
    if (currentammo <= 0) reload();
}

void revolver::reload() {
    // The routine is created only if may_reload() agrees, so a refused call changes none of the
    // reload's state.
    if (may_reload()) start_reload(setreload());
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine revolver::setreload() {
    // The magazine size is saved before the next line overwrites the field with the count for this
    // reload. With a size of 6, the loop below goes on comparing currentammo with 6, whatever that
    // count is.
    int full = ammoToReload;
    ammoToReload = rounds_for_reload();
    // Paired with unlock() at the very end. If the routine is stopped at one of the waits between
    // them, that unlock() is not reached.
    lock();
    play_on(myAudioSource.get(), toreloadSound);
    play_clip(toreloadAnim);
    float opening = clip_length(toreloadAnim);
    // The opening clip is split in two: if it lasts 1 second, the ejection starts at 0.6 seconds
    // and the loading at 1.0.
    co_await engine::wait_seconds(opening * 0.6f);
    // Started as a routine of its own and not awaited, so shellejectdelay does not lengthen the
    // reload.
    start_routine(ejectshell(shellejectdelay));
    // Empties the display at the moment the cases are thrown out. From here it counts the rounds
    // of this reload alone and may differ from currentammo.
    bulletactivator = 0;
    co_await engine::wait_seconds(opening * 0.4f);
    // One cartridge at a time, until the weapon is full or the reserve is empty.
    while (currentammo < full && ammo > 0) {
        // From an empty magazine of 6 with 4 rounds in reserve, the loop makes four passes and
        // ends on the empty reserve.
        float length = clip_length(reloadonceAnim);
        play_clip(reloadonceAnim);
        play_on(myAudioSource.get(), reloadonceSound);
        // The round moves 40 % into its clip. A reload stopped before that point leaves this round
        // in the reserve, and one stopped after it keeps the round loaded.
        co_await engine::wait_seconds(length * 0.4f);
        // The display rises only if a round was really taken, so it cannot run ahead of the
        // loading.
        if (take_one_round()) bulletactivator += 1;
        co_await engine::wait_seconds(length * 0.6f);
    }
    // The closing part also runs when the loop made no pass, because the weapon was opened in
    // either case.
    play_on(myAudioSource.get(), reloadlastSound);
    play_clip(reloadlastAnim);
    co_await engine::wait_seconds(clip_length(reloadlastAnim));
    unlock();
}

engine::Routine revolver::ejectshell(float waitTime) {
    // Default vectors stand where the shotgun and the rotary gun pass the values for a case's
    // flight to one side.
    return eject_case(waitTime, shell, shellPos, {}, {});
}

}  // namespace weapons
