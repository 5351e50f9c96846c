// The baseball bat.
#include "weapons/baseball_bat.h"

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "player/messages.h"

namespace weapons {

// Runs a melee weapon that strikes in single strokes. Each draw goes through onstart, which checks
// the setup, writes the bat's values into the ray firer and allows the jump control; update then
// reads the controls and fire starts a stroke with a delayed ray. The selector's draw and retract
// messages arrive at doNormal and doRetract, while retract is the flag shared with the grenade
// throw.
void baseballbat::describe(engine::ClassBuilder<baseballbat>& b) {
    b.field("normalposition", &baseballbat::normalposition)
        .field("speed", &baseballbat::speed)
        .field("player", &baseballbat::player)
        .field("weaponRoot", &baseballbat::weaponRoot)
        .field("twohanded", &baseballbat::twohanded)
        .field("myAudioSource", &baseballbat::myAudioSource)
        .field("fireAudioSource", &baseballbat::fireAudioSource)
        .field("fireSounds", &baseballbat::fireSounds)
        .field("readySound", &baseballbat::readySound)
        .field("fireAnimsA", &baseballbat::fireAnimsA)
        .field("fireAnimSpeed", &baseballbat::fireAnimSpeed)
        .field("inaccuracy", &baseballbat::inaccuracy)
        .field("force", &baseballbat::force)
        .field("damage", &baseballbat::damage)
        .field("range", &baseballbat::range)
        .field("readyAnim", &baseballbat::readyAnim)
        .field("hideAnim", &baseballbat::hideAnim)
        .field("retractPos", &baseballbat::retractPos)
        .own("retract", &baseballbat::retract)
        .own("canfire", &baseballbat::canfire)
        .field("rayfirer", &baseballbat::rayfirer)
        .field("grenadethrower", &baseballbat::grenadethrower)
        .field("runXrotation", &baseballbat::runXrotation)
        .own("wantedrotation", &baseballbat::wantedrotation);
    b.handler("onstart", &baseballbat::onstart)
        .handler(game::message::draw, &baseballbat::doNormal)
        .handler(game::message::retract, &baseballbat::doRetract)
        .handler("granat", &baseballbat::granat);
}

// ---- drawing and putting away -------------------------------------------------------------

void baseballbat::start() {
    // Stopping comes first, as afterwards it would also end the ready clip that onstart asks for.
    stop_animation();
    onstart();
}

bool baseballbat::check_setup() {
    engine::RequiredRefs refs(*this);
    need_melee_basics(refs, player, myAudioSource, fireAudioSource, &rayfirer);
    return check_melee_once(refs, {{readyAnim, "readyAnim"}, {hideAnim, "hideAnim"}},
                            {{&fireAnimsA, "fireAnimsA"}}, fireSounds, "fireSounds");
}

void baseballbat::onstart() {
    // A failed check leaves before anything is touched: the firer keeps its old values and canfire
    // is not raised.
    if (!check_setup()) return;
    begin_draw(myAudioSource, fireAudioSource, retract);
    // The ray is cast by a separate object, so the bat's own numbers have to be handed over; doing
    // it on each draw picks up fields changed since the last one.
    write_melee_firer(rayfirer, inaccuracy, damage, range, force);
    end_draw(myAudioSource, readySound, readyAnim);
    canfire = true;
}

void baseballbat::doNormal() {
    // Cleared before onstart passes the flag to begin_draw, so a bat lowered for a throw comes
    // back up.
    retract = false;
    onstart();
}

// Only the clip starts here. The selector deactivates the object itself, 0.5 s later in a switch
// and 0.15 s later when hiding weapons.
void baseballbat::doRetract() { play_clip(hideAnim); }

void baseballbat::granat() {
    // A message can arrive outside update, so the active state is tested here. Waiting for the
    // animation keeps a throw from breaking into a stroke.
    if (entity().active_in_tree() && !animation_playing())
        start_throw(grenadethrower, retract, nullptr);
}

// ---- every frame --------------------------------------------------------------------------

void baseballbat::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    show_no_ammo(player);
    // Only a draw sets canfire again, so "Jump" stays off after a grenade throw.
    if (retract) canfire = false;
    hold_or_lower(retract, retractPos, normalposition, speed, dt);
    if (throw_held() && !animation_playing()) start_throw(grenadethrower, retract, nullptr);
    // The controls are read as held, so fire is called on every frame a button stays down.
    if (shoot_held() || (jump_held() && canfire)) fire();
}

// ---- strokes ------------------------------------------------------------------------------

void baseballbat::fire() {
    // The ray is scheduled only if a stroke really began. Otherwise a button held at 60 frames a
    // second would queue about 18 rays within one 0.3 s delay.
    if (begin_stroke(fireAudioSource, fireSounds, fireAnimsA)) start_routine(firedelayed(0.3f));
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine baseballbat::firedelayed(float waitTime) {
    return melee_ray_after(waitTime, rayfirer);
}

engine::Routine baseballbat::setThrowGrenade() {
    return throw_grenade(grenadethrower, retract, nullptr);
}

}  // namespace weapons
