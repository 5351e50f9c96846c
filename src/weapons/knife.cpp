// The knife.
#include "weapons/knife.h"

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace weapons {

void knife::describe(engine::ClassBuilder<knife>& b) {
    b.field("normalposition", &knife::normalposition)
        .field("speed", &knife::speed)
        .field("player", &knife::player)
        .field("myAudioSource", &knife::myAudioSource)
        .field("fireAudioSource", &knife::fireAudioSource)
        .field("fireSounds", &knife::fireSounds)
        .field("readySound", &knife::readySound)
        .field("fireAnimsA", &knife::fireAnimsA)
        .field("fireAnimsB", &knife::fireAnimsB)
        .field("hideA", &knife::hideA)
        .field("hideB", &knife::hideB)
        .field("readytoA", &knife::readytoA)
        .field("readytoB", &knife::readytoB)
        .field("switchA", &knife::switchA)
        .field("switchB", &knife::switchB)
        .own("isA", &knife::isA)
        .field("fireAnimSpeed", &knife::fireAnimSpeed)
        .field("inaccuracy", &knife::inaccuracy)
        .field("force", &knife::force)
        .field("damage", &knife::damage)
        .field("range", &knife::range)
        .field("retractPos", &knife::retractPos)
        .own("retract", &knife::retract)
        .field("rayfirer", &knife::rayfirer)
        .field("grenadethrower", &knife::grenadethrower);
    // The draw message goes to doNormal rather than onstart, so that drawing also clears the
    // lowered state.
    b.handler("onstart", &knife::onstart)
        .handler(game::message::draw, &knife::doNormal)
        .handler(game::message::retract, &knife::doRetract)
        .handler("granat", &knife::granat)
        .handler("doswitch", &knife::doswitch);
}

// ---- drawing and putting away -------------------------------------------------------------

void knife::start() {
    stop_animation();
    onstart();
}

bool knife::check_setup() {
    engine::RequiredRefs refs(*this);
    need_melee_basics(refs, player, myAudioSource, fireAudioSource, &rayfirer);
    // The four single clips required are those used by the draw, the grip switch and the two ways
    // of putting the knife away; each grip's stroke list is checked beside them.
    return check_melee_once(
        refs, {{readytoA, "readytoA"}, {switchB, "switchB"}, {hideA, "hideA"}, {hideB, "hideB"}},
        {{&fireAnimsA, "fireAnimsA"}, {&fireAnimsB, "fireAnimsB"}}, fireSounds, "fireSounds");
}

// Runs on every draw, not just the first, so the firer gets the knife's own inaccuracy, damage,
// range and force each time. A failed set-up check leaves before anything is touched.
void knife::onstart() {
    if (!check_setup()) return;
    begin_draw(myAudioSource, fireAudioSource, retract);
    write_melee_firer(rayfirer, inaccuracy, damage, range, force);
    end_draw(myAudioSource, readySound, readytoA);
    // The draw uses grip A's clip, so the flag must match it. Resetting it also lets doswitch work
    // again after a draw that ended in grip B.
    isA = true;
}

void knife::doNormal() {
    // The throw routine clears this flag only at its end; if a throw were cut short, the knife
    // would otherwise be drawn still lowered.
    retract = false;
    onstart();
}

// The grip is left as it is; the next draw resets it.
void knife::doRetract() { play_clip(isA ? hideA : hideB); }

void knife::granat() {
    // The gate matches the throw button's in update, plus a test that the knife is active, since a
    // handler can be called from outside the frame step. The null stands for the aiming flag,
    // which the knife does not have.
    if (entity().active_in_tree() && !animation_playing())
        start_throw(grenadethrower, retract, nullptr);
}

// ---- every frame --------------------------------------------------------------------------

void knife::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    show_no_ammo(player);
    hold_or_lower(retract, retractPos, normalposition, speed, dt);
    if (throw_held() && !animation_playing()) start_throw(grenadethrower, retract, nullptr);
    engine::Input& input = world().input();
    // An analogue aim control counts only above 0.1, so a resting value such as 0.05 does nothing.
    // Holding it calls doswitch every frame, which refuses once grip B is in hand.
    if (input.button(game::input::aim) || input.axis(game::input::aim) > 0.1f) doswitch();
    if (shoot_held() || jump_held()) fire();
}

// ---- strokes ------------------------------------------------------------------------------

void knife::doswitch() {
    // Requiring grip A makes the change one-way. While a clip plays the request is dropped, but a
    // held control asks again next frame and succeeds once the clip ends.
    if (!usable() || !isA || animation_playing()) return;
    play_clip(switchB);
    play_on(myAudioSource.get(), readySound);
    // The grip changes as the switch clip starts, so putting the knife away from here on plays
    // hideB.
    isA = false;
}

void knife::fire() {
    // The grip picks the stroke list now, while the delayed ray is the same for both grips. When
    // begin_stroke refuses, no ray is scheduled, so a held button cannot pile up strikes.
    if (begin_stroke(fireAudioSource, fireSounds, isA ? fireAnimsA : fireAnimsB))
        start_routine(firedelayed(0.3f));
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine knife::firedelayed(float waitTime) { return melee_ray_after(waitTime, rayfirer); }

// Hands back the throw sequence itself, without the one-at-a-time test that start_throw makes.
engine::Routine knife::setThrowGrenade() { return throw_grenade(grenadethrower, retract, nullptr); }

}  // namespace weapons
