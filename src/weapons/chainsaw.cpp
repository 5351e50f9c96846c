// The chainsaw.
#include "weapons/chainsaw.h"

#include "platform/core/world.h"
#include "platform/kit/melee_trigger.h"
#include "platform/render/mesh_renderer.h"
#include "player/messages.h"

namespace weapons {

// Runs a melee weapon that cuts continuously instead of in strokes. Each update first settles the
// grenade throw, the retract flag and canfire, then ends in cut or idle, which put the damage
// trigger, engine sound, blade texture and clip into opposite states. While the ready or hide clip
// plays neither runs, so whatever they last set stays in force unless onstart or the retract
// branch changes it.
void chainsaw::describe(engine::ClassBuilder<chainsaw>& b) {
    b.field("bladecollider", &chainsaw::bladecollider)
        .field("normalposition", &chainsaw::normalposition)
        .field("retractPos", &chainsaw::retractPos)
        .field("speed", &chainsaw::speed)
        .field("player", &chainsaw::player)
        .field("myAudioSource", &chainsaw::myAudioSource)
        .field("blade", &chainsaw::blade)
        .field("fireAudioSource", &chainsaw::fireAudioSource)
        .field("fireSound", &chainsaw::fireSound)
        .field("readySound", &chainsaw::readySound)
        .field("smoothdamping", &chainsaw::smoothdamping)
        .field("fireAnim", &chainsaw::fireAnim)
        .field("fireAnimSpeed", &chainsaw::fireAnimSpeed)
        .range(0, 20)
        .field("idleAnim", &chainsaw::idleAnim)
        .field("idleAnimSpeed", &chainsaw::idleAnimSpeed)
        .range(0, 20)
        .field("readyAnim", &chainsaw::readyAnim)
        .field("hideAnim", &chainsaw::hideAnim)
        .field("weaponcamera", &chainsaw::weaponcamera)
        .own("retract", &chainsaw::retract)
        .own("canfire", &chainsaw::canfire)
        .field("grenadethrower", &chainsaw::grenadethrower)
        .own("rezani", &chainsaw::rezani);
    b.handler("onstart", &chainsaw::onstart)
        .handler(game::message::draw, &chainsaw::doNormal)
        .handler(game::message::retract, &chainsaw::doRetract)
        .handler("granat", &chainsaw::granat)
        .handler("fire", &chainsaw::fire)
        .handler("fire2", &chainsaw::fire2);
}

// Looked up on every call and null both when the object is unset and when it lacks the component,
// so callers test the result.
engine::MeleeDamageTrigger* chainsaw::cutter() const {
    return bladecollider ? bladecollider->find_component<engine::MeleeDamageTrigger>() : nullptr;
}

engine::MeshRenderer* chainsaw::blade_renderer() const {
    return blade ? blade->find_component<engine::MeshRenderer>() : nullptr;
}

void chainsaw::set_cutting(bool on) {
    if (engine::MeleeDamageTrigger* t = cutter()) t->set_on(on);
}

// ---- drawing and putting away -------------------------------------------------------------

void chainsaw::start() {
    stop_animation();
    onstart();
}

bool chainsaw::check_setup() {
    engine::RequiredRefs refs(*this);
    need_melee_basics(refs, player, myAudioSource, fireAudioSource);
    // The component is tested rather than the reference, because an object that is set but has no
    // MeleeDamageTrigger could not cut either.
    refs.need(cutter() != nullptr, "field \"bladecollider\" (an object with a MeleeDamageTrigger)");
    refs.need(blade_renderer() != nullptr, "field \"blade\" (an object with a MeshRenderer)");
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {idleAnim, "idleAnim"},
                             {readyAnim, "readyAnim"},
                             {hideAnim, "hideAnim"}});
}

void chainsaw::onstart() {
    if (!check_setup()) return;
    begin_draw(myAudioSource, fireAudioSource, retract);
    // Needed here because update calls neither cut nor idle during the ready clip: a trigger left
    // on when the saw was put away would go on dealing damage throughout the draw.
    set_cutting(false);
    end_draw(myAudioSource, readySound, readyAnim);
    canfire = true;
}

void chainsaw::doRetract() { play_clip(hideAnim); }

// The idle clip plays whenever the saw is not cutting, so the grenade control waits only for the
// cut, as the "ThrowGrenade" button does.
void chainsaw::granat() {
    if (entity().active_in_tree() && !clip_playing(fireAnim))
        start_throw(grenadethrower, retract, nullptr);
}

void chainsaw::fire() {
    if (entity().active_in_tree()) rezani = true;
}

void chainsaw::fire2() {
    if (entity().active_in_tree()) rezani = false;
}

// ---- every frame --------------------------------------------------------------------------

void chainsaw::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    show_no_ammo(player);
    // Done before retract is tested, so a change start_throw makes to the flag counts in this same
    // frame.
    if (throw_held() && !clip_playing(fireAnim)) start_throw(grenadethrower, retract, nullptr);
    // canfire is worked out anew each frame, so cutting becomes possible again as soon as retract
    // is cleared, without a new draw. The trigger is switched off here too, since idle may be held
    // back by a playing clip.
    if (retract) {
        canfire = false;
        set_cutting(false);
    } else {
        canfire = true;
    }
    hold_or_lower(retract, retractPos, normalposition, speed, dt);
    // Both clips also hold back idle, whose cross-fade would otherwise replace them in their first
    // frame.
    bool drawing = clip_playing(readyAnim) || clip_playing(hideAnim);
    // With the trigger held and no ready or hide clip playing, the saw cuts if canfire is set and
    // idles if it is not; during either clip it does neither.
    if ((shoot_held() || jump_held()) && canfire && !drawing) cut();
    else if (!drawing) idle();
}

void chainsaw::cut() {
    set_cutting(true);
    // cut runs on every frame the trigger is held. Without this test the sound would start over
    // each time and never get past its beginning.
    if (fireAudioSource && !fireAudioSource->is_playing()) {
        fireAudioSource->clip = fireSound;
        fireAudioSource->loop = true;
        fireAudioSource->play();
    }
    if (engine::MeshRenderer* r = blade_renderer()) r->set_float(panning_property, 1);
    cross_fade_clip(fireAnim, fireAnimSpeed);
}

// Also runs every frame, so each step must bear repeating. It undoes all that cut sets, which lets
// update change between the two at any frame without remembering which ran last.
void chainsaw::idle() {
    set_cutting(false);
    // Stopping the source is what lets the next cut pass its is_playing test and start the loop
    // from the beginning.
    if (fireAudioSource) fireAudioSource->stop();
    cross_fade_clip(idleAnim, idleAnimSpeed);
    if (engine::MeshRenderer* r = blade_renderer()) r->set_float(panning_property, 0);
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine chainsaw::setThrowGrenade() {
    // Takes the same thrower and flag as the throws started from update and granat, so all three
    // lower the saw through one shared flag.
    return throw_grenade(grenadethrower, retract, nullptr);
}

}  // namespace weapons
