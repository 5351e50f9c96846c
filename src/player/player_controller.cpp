// playercontroller: life cycle, vitals, hits, regeneration, HUD lines, pain overlay, death and
// the settings the player applies when a level starts.
#include "player/player_controller.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "menus/pref_keys.h"
#include "player/content_tables.h"
#include "player/controls_overlay.h"
#include "player/input_names.h"
#include "player/messages.h"

namespace player {

using engine::FieldKind;

void playercontroller::describe(engine::ClassBuilder<playercontroller>& b) {
    b.field("mycamera", &playercontroller::mycamera)
        .own("reference", &playercontroller::reference)
        .field("jumpHeight", &playercontroller::jumpHeight)
        .field("jumpinterval", &playercontroller::jumpinterval)
        .own("nextjump", &playercontroller::nextjump)
        .field("MaxARpoints", &playercontroller::MaxARpoints)
        .field("maxhitpoints", &playercontroller::maxhitpoints)
        .field("hitpoints", &playercontroller::hitpoints)
        .field("ARpoints", &playercontroller::ARpoints)
        .field("regen", &playercontroller::regen)
        .field("healthtext", &playercontroller::healthtext)
        .field("ARMORtext", &playercontroller::ARMORtext)
        .field("hurtsounds", &playercontroller::hurtsounds)
        .field("painflashtexture", &playercontroller::painflashtexture)
        .own("alpha", &playercontroller::alpha)
        .field("recoilCamera", &playercontroller::recoilCamera)
        .field("gravity", &playercontroller::gravity)
        .field("rotatespeed", &playercontroller::rotatespeed)
        .own("speed", &playercontroller::speed)
        .field("normalspeed", &playercontroller::normalspeed)
        .field("runspeed", &playercontroller::runspeed)
        .field("crouchspeed", &playercontroller::crouchspeed)
        .field("crouchHeight", &playercontroller::crouchHeight)
        .own("crouching", &playercontroller::crouching)
        .field("normalHeight", &playercontroller::normalHeight)
        .field("camerahighposition", &playercontroller::camerahighposition)
        .field("cameralowposition", &playercontroller::cameralowposition)
        .own("cameranewpositionY", &playercontroller::cameranewpositionY)
        .own("cameranewposition", &playercontroller::cameranewposition)
        .own("cameranextposition", &playercontroller::cameranextposition)
        .field("dampTime", &playercontroller::dampTime)
        .own("moveAmount", &playercontroller::moveAmount)
        .field("smoothSpeed", &playercontroller::smoothSpeed)
        .own("forward", &playercontroller::forward)
        .own("moveDirection", &playercontroller::moveDirection)
        .own("right", &playercontroller::right)
        .own("movespeed", &playercontroller::movespeed)
        .field("localvelocity", &playercontroller::localvelocity)
        .field("climbladder", &playercontroller::climbladder)
        .field("ladderRotation", &playercontroller::ladderRotation)
        .field("ladderposition", &playercontroller::ladderposition)
        .field("ladderforward", &playercontroller::ladderforward)
        .field("climbdirection", &playercontroller::climbdirection)
        .field("climbspeed", &playercontroller::climbspeed)
        .field("canclimb", &playercontroller::canclimb)
        .own("addVector", &playercontroller::addVector)
        .field("running", &playercontroller::running)
        .field("canrun", &playercontroller::canrun)
        .field("myAudioSource", &playercontroller::myAudioSource)
        .own("targetDirection", &playercontroller::targetDirection)
        .field("playermesh", &playercontroller::playermesh)
        .field("playermeshNormalPosition", &playercontroller::playermeshNormalPosition)
        .field("playermeshForwardPosition", &playercontroller::playermeshForwardPosition)
        .field("playerskinnedmesh", &playercontroller::playerskinnedmesh)
        .own("canrun2", &playercontroller::canrun2)
        .field("hideselectedweapon", &playercontroller::hideselectedweapon)
        .own("targetVelocity", &playercontroller::targetVelocity)
        .field("falldamage", &playercontroller::falldamage)
        .own("airTime", &playercontroller::airTime)
        .field("falltreshold", &playercontroller::falltreshold)
        .own("prevGrounded", &playercontroller::prevGrounded)
        .field("Deadplayer", &playercontroller::Deadplayer)
        .field("dinoTokill", &playercontroller::dinoTokill)
        .field("prachy", &playercontroller::prachy)
        .own("pole", &playercontroller::pole)
        .own("dinoo", &playercontroller::dinoo)
        .own("dinostringy", &playercontroller::dinostringy)
        .field("poleMist", &playercontroller::poleMist)
        .field("dinoNaInst", &playercontroller::dinoNaInst)
        .field("Spawn", &playercontroller::Spawn)
        .field("GrandChild", &playercontroller::GrandChild)
        .field("prohra", &playercontroller::prohra)
        .field("Kamera", &playercontroller::Kamera)
        .field("AmmoBoxTemplate", &playercontroller::AmmoBoxTemplate)
        .field("HPBoxTemplate", &playercontroller::HPBoxTemplate)
        .field("ARBoxTemplate", &playercontroller::ARBoxTemplate)
        .own("regenerace", &playercontroller::regenerace)
        .own("wait", &playercontroller::wait)
        .own("hitpoins2", &playercontroller::hitpoins2)
        .field("slidery", &playercontroller::slidery)
        .field("pauseObj", &playercontroller::pauseObj)
        .own("pauza", &playercontroller::pauza)
        .field("pauzeObj", &playercontroller::pauzeObj)
        .field("zvuk", &playercontroller::zvuk);
    // The damage handler uses the shared constant, so senders and this receiver cannot drift apart
    // in spelling. The other names here are plain strings.
    b.handler(game::message::damage, &playercontroller::Damage)
        .handler("armorText", &playercontroller::armorText)
        .handler("sliderX", &playercontroller::sliderX)
        .handler("sliderY", &playercontroller::sliderY)
        .handler("audioss", &playercontroller::audioss);
    // start and odpocetKonce schedule "PropsBoxEvent" and "konec" by string through call_later,
    // and those handlers are registered in this call. Renaming one means changing the scheduling
    // string too, which the compiler does not check.
    describe_level_flow(b);
    describe_movement(b);
}

// Points are held at ten times the number shown, so 1000 points read 100. With halves going to the
// even side, 25 points show 2 and 35 show 4; 5 points or fewer show 0, so a player still alive can
// read "Health : 0".
int playercontroller::displayed_points(float points) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode; points past
    // the int range show its top, and what is not a number shows 0.
    float shown = std::nearbyint(points / 10.0f);
    // A plain cast of a float beyond the int range is undefined in C++, hence the saturating
    // conversion. A NaN fails the shown < 0 test and is left to that conversion too.
    return shown < 0 ? 0 : engine::saturate_to_int(shown);
}

// ---- when the player is created -----------------------------------------------------------

void playercontroller::awake() {
    engine::World& w = world();
    // regenerate heals only while this stored flag is 0, so a nonzero value left in the prefs
    // would keep the player from healing in the new level.
    w.prefs().set_int(game::pref::attack_flag, 0);
    // The mission table as content gives it, one row per mission index; the kill goals count down
    // in this copy.
    pole.clear();
    dinoo.clear();
    dinostringy.clear();
    // The three lists are parallel: one mission index picks the goal, the monster kind and the
    // label. They must be filled before start, where write_kill_counter and create_monsters read
    // them.
    for (const MissionRow& row : content_tables(w).missions) {
        pole.push_back(row.kills);
        dinoo.push_back(row.monster);
        dinostringy.push_back(row.label);
    }
    // The reference object carries the camera's heading for walking.
    reference = w.create_object("reference");
    w.set_listener_volume(w.prefs().get_float(game::pref::volume));
    // The order of the keys fixes the slots of slidery: 0 vertical look, 1 horizontal look, 2
    // volume. sliderY, sliderX and audioss use the same slot numbers, so a reorder has to change
    // them all.
    const std::string_view keys[3] = {game::pref::look_sensitivity_y,
                                      game::pref::look_sensitivity_x, game::pref::volume};
    for (size_t i = 0; i < 3 && i < slidery.size(); ++i) {
        if (engine::Slider* s = slidery[i].get()) s->set_value(w.prefs().get_float(keys[i]));
    }
    // Read back from the slider after set_value, so touch look follows what the slider holds
    // rather than the raw pref. With no slider in the slot, the sensitivity is not set here.
    if (slidery.size() > 0 && slidery[0])
        w.touch().set_sensitivity(game::touch::free_look_y, slidery[0]->value());
    if (slidery.size() > 1 && slidery[1])
        w.touch().set_sensitivity(game::touch::free_look_x, slidery[1]->value());
}

// ---- before the first frame ---------------------------------------------------------------

void playercontroller::start() {
    // A missing reference is reported and the level goes on; the health line, armour line and
    // overlay code each test for null before use.
    engine::RequiredRefs(*this)
        .field(mycamera, "mycamera")
        .field(healthtext, "healthtext")
        .field(ARMORtext, "ARMORtext")
        .field(painflashtexture, "painflashtexture")
        .report(
            "the player goes without the view turning, the health or armour line or the pain "
            "overlay");
    engine::World& w = world();
    call_later("PropsBoxEvent", 1.0f);
    // pause and konec set the time scale to 0, and menu, restart and nextLevel load a scene
    // without putting it back, so each level sets the clock running itself.
    w.set_time_scale(1.0f);
    apply_view_distance();
    hide_next_level_on_last_mission();
    // The counter and the monsters both come from pole before any kill has lowered it. A goal of 8
    // shows "Kill: 8" and asks for eight monsters, though create_monsters stops at the number of
    // places in poleMist.
    write_kill_counter();
    create_monsters();
    speed = normalspeed;
    if (painflashtexture) painflashtexture->fade_opacity(0.0f, 0.0f, true);
    cameranextposition = camerahighposition;
    armorText();
    start_routine(FindTextEvent());
    // Slot 5 is the hint that FindTextEvent blinks. The routine waits a quarter of a second before
    // first showing it, so it has to start hidden here.
    if (pauzeObj.size() > 5 && pauzeObj[5]) pauzeObj[5]->set_active(false);
    show_controls_overlay_once(w);
}

// The quality level indexes the table directly: level 2 gives a far plane of 55. A level outside 0
// to 5, or no Kamera, leaves the camera's own distance. Adding a quality level means extending
// both the table and the bound.
void playercontroller::apply_view_distance() {
    static constexpr float far_planes[6] = {45, 50, 55, 65, 70, 80};
    int level = world().quality_level();
    if (Kamera && level >= 0 && level < 6) Kamera->far_clip_plane = far_planes[level];
}

// ---- every frame --------------------------------------------------------------------------

void playercontroller::update() {
    turn_reference_to_camera();
    read_move_input();
    look_up_player_components();
    compute_local_velocity();
    climb_or_walk();
    // Must come before regenerate: a player at exactly 0 points would otherwise be healed above 0
    // in the same frame and miss death.
    death_test();
    ease_camera_height();
    move_character();
    record_grounded();
    regenerate();
    write_health_line();
    fade_pain_overlay();
    // The same key resumes a paused game, so this has to run while the time scale is 0 as well; no
    // early return for a paused level may be put above it.
    pause_on_key();
}

// Polled each frame rather than called from Damage, so several hits between two frames still lead
// to one death, whatever lowered the points.
void playercontroller::death_test() {
    if (hitpoints > 0) return;
    engine::World& w = world();
    engine::Entity& self = entity();
    if (Entity* dead = Deadplayer.get()) w.copy_object(*dead, self.position(), self.rotation());
    prohra = self.parent();
    if (Entity* parent = prohra.get()) {
        // The message goes to the parent because the player object itself is about to be
        // destroyed. Require::yes marks a receiver as expected, and a player without a parent gets
        // the logged error instead.
        parent->send_message(game::message::death, {}, engine::Require::yes);
    } else {
        w.log().error("message \"smrt\" has no receiver: the player object has no parent");
    }
    w.prefs().checkpoint();
    // Last, since the copy, the parent lookup and the message all use this object.
    w.destroy(&self);
}

// regen is in points per second: at 20, a frame of 0.05 s adds 1 point. The limit is tested before
// adding, so the last step may pass maxhitpoints by a fraction, and health that HPScript raised
// above it is neither healed nor cut back.
void playercontroller::regenerate() {
    if (hitpoints < maxhitpoints && world().prefs().get_int(game::pref::attack_flag) == 0)
        hitpoints += regen * world().delta_time();
}

// Rewritten each frame because regenerate and HPScript change hitpoints without touching the text;
// armour instead relies on calls to armorText.
void playercontroller::write_health_line() {
    if (healthtext) healthtext->text = "Health : " + std::to_string(displayed_points(hitpoints));
}

// The overlay grows stronger as health falls: 1000 points aim at opacity 0, 250 at 0.75. The scale
// is a fixed 1000, so changing maxhitpoints does not move it.
void playercontroller::fade_pain_overlay() {
    if (painflashtexture) painflashtexture->fade_opacity(1.0f - hitpoints / 1000.0f, 0.5f, false);
}

// ---- hits ---------------------------------------------------------------------------------

void playercontroller::Damage(float damage) {
    engine::World& w = world();
    char amount[32];
    std::snprintf(amount, sizeof amount, "%g", static_cast<double>(damage));
    w.log().info(amount);
    // The view kick is a third of the damage, so a hit of 30 kicks by 10. It uses the full amount
    // even when armour takes the hit.
    if (Entity* cam = recoilCamera.get()) cam->send_message(game::message::recoil, damage / 3.0f);
    // A hurt sound still playing is left to finish, so quick hits do not restart it. The null test
    // here is also what lets play_hurt_sound dereference myAudioSource.
    if (hitpoints >= 0 && myAudioSource && !myAudioSource->is_playing()) play_hurt_sound();
    // Any armour left takes the whole hit and nothing carries over to health: with 50 armour, a
    // hit of 200 brings armour to -150, which is then set to 0, and hitpoints stay as they were.
    // The next hit reaches health.
    if (ARpoints > 0) {
        ARpoints -= damage;
    } else {
        hitpoints -= damage;
    }
    if (ARpoints < 0) ARpoints = 0;
    armorText();
}

void playercontroller::play_hurt_sound() {
    // Slot 0 holds the clip played last, so the same clip never plays twice in a row. With
    // fewer than two clips there is nothing to choose from and no sound plays.
    int n = static_cast<int>(hurtsounds.size());
    if (n < 2) return;
    engine::World& w = world();
    // The upper bound is exclusive, so i runs from 1 to n - 1 and skips slot 0. With two clips i
    // can only be 1, and the two alternate.
    int i = w.random().range(1, n);
    engine::AudioSource& source = *myAudioSource;
    engine::play_at_random_pitch(source, hurtsounds[static_cast<size_t>(i)], w.random(), 0.9f,
                                 1.0f);
    // The two slots trade clips: the previous one moves to slot i and the one just played goes to
    // slot 0, read back from source.clip because slot i is already overwritten. This needs the
    // play call above to have set source.clip.
    hurtsounds[static_cast<size_t>(i)] = hurtsounds[0];
    hurtsounds[0] = source.clip;
}

// Called from start, Damage and ARScript::take rather than each frame, so any new code that
// changes ARpoints has to call it or the line goes stale.
void playercontroller::armorText() {
    if (ARMORtext) ARMORtext->text = "Armor  : " + std::to_string(displayed_points(ARpoints));
}

// ---- option sliders -----------------------------------------------------------------------

void playercontroller::sliderX() {
    // The horizontal slider sits in slot 1, not 0. The new value acts on touch look at once and
    // goes into the prefs, where awake picks it up for the next level.
    if (slidery.size() < 2 || !slidery[1]) return;
    float v = slidery[1]->value();
    world().touch().set_sensitivity(game::touch::free_look_x, v);
    world().prefs().set_float(game::pref::look_sensitivity_x, v);
}

void playercontroller::sliderY() {
    // Slot 0 is the vertical slider, the counterpart of sliderX.
    if (slidery.empty() || !slidery[0]) return;
    float v = slidery[0]->value();
    world().touch().set_sensitivity(game::touch::free_look_y, v);
    world().prefs().set_float(game::pref::look_sensitivity_y, v);
}

void playercontroller::audioss() {
    if (slidery.size() < 3 || !slidery[2]) return;
    float v = slidery[2]->value();
    // The volume is applied straight away and stored under the key awake reads, so the next level
    // starts at the same loudness.
    world().set_listener_volume(v);
    world().prefs().set_float(game::pref::volume, v);
}

}  // namespace player
