// The rotary gun.
#include "weapons/minigun.h"

#include "platform/kit/hitscan_firer.h"

namespace weapons {

// Runs a gun whose spin decides whether it may shoot. In each frame update() eases the spin and
// the motor pitch toward the targets left by the frame before, lets sway() derive the motor sound
// and canfire from the spin, sets new targets from the aiming state and comes to trigger() last,
// so that it reads the canfire of this frame. fire() spends a round and asks for reload() once the
// magazine is empty. A draw gives leave to aim but not to shoot, which the spin has to earn.
void minigun::describe(engine::ClassBuilder<minigun>& b) {
    describe_placement(b);
    b.field("myAudioSource", &minigun::myAudioSource)
        .field("fireAudioSource", &minigun::fireAudioSource)
        .field("servoAudioSource", &minigun::servoAudioSource)
        .field("emptySound", &minigun::emptySound)
        .field("fireSound", &minigun::fireSound)
        .field("servosound", &minigun::servosound)
        .field("readySound", &minigun::readySound)
        .field("reloadSound", &minigun::reloadSound)
        .field("barrels", &minigun::barrels)
        .field("barrelrotatedirection", &minigun::barrelrotatedirection)
        .own("barrelsrotatespeed", &minigun::barrelsrotatespeed)
        .own("wantedspeed", &minigun::wantedspeed)
        .own("wantedpitch", &minigun::wantedpitch)
        .own("pitchspeed", &minigun::pitchspeed);
    describe_magazine_size(b);
    describe_hitscan(b);
    describe_clips(b);
    b.field("shell", &minigun::shell)
        .field("shellPos", &minigun::shellPos)
        .field("shellejectdelay", &minigun::shellejectdelay);
    describe_rounds(b);
    b.own("nextshot", &minigun::nextshot).field("shotinterval", &minigun::shotinterval);
    describe_state(b);
    b.field("rayfirer", &minigun::rayfirer);
    describe_player(b);
    describe_handlers(b);
}

// ---- drawing and putting away -------------------------------------------------------------

bool minigun::check_setup() {
    engine::RequiredRefs refs(*this);
    need_common(refs);
    refs.need(firer_on(rayfirer) != nullptr, "field \"rayfirer\" (an object with a HitscanFirer)");
    refs.field(servoAudioSource, "servoAudioSource");
    refs.field(barrels, "barrels");
    return check_clips(refs);
}

void minigun::onstart() {
    if (!check_setup()) return;
    // Written before begin_draw() can end the method early, so the firer has its settings in that
    // case too.
    write_firer_settings();
    if (!begin_draw()) return;
    play_ready();
    // Only aiming: shooting waits for the spin.
    canaim = true;
}

// ---- every frame --------------------------------------------------------------------------

void minigun::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    spin(dt);
    frame_start(dt);
    sway(dt);
    bool aiming = aim_or_hip(dt);
    // Aiming is spinning.
    barrelsrotatespeed = aiming ? 600.0f : 0.0f;
    // Both targets are first used by spin() in the next frame, since this frame's call has already
    // run. At rest the pitch settles toward 0.3, not 0.
    pitchspeed = aiming ? 1.0f : 0.3f;
    choose_spread(aiming);
    if (currentammo <= 0) empty_or_reload();
    trigger();
}

void minigun::spin(float dt) {
    // The clamp keeps a long frame from overshooting: from half a second upward t is 1 and the
    // spin lands on its target. At dt = 0.02 t is 0.04, so a spin of 0 with a target of 600
    // becomes 24 after one frame and passes 500 after 44 frames, about 0.9 seconds.
    float t = engine::clamp01(2 * dt);
    wantedspeed = engine::lerp(wantedspeed, barrelsrotatespeed, t);
    wantedpitch = engine::lerp(wantedpitch, pitchspeed, t);
    if (barrels) barrels->rotate_local(barrelrotatedirection * (dt * wantedspeed));
}

void minigun::sway(float dt) {
    float x = mouse_pitch_sway() - 10;
    engine::AudioSource* motor = servoAudioSource.get();
    // Running is tested first and forbids shooting at any spin. The motor is not stopped here,
    // only its pitch follows.
    if (holder(player).running()) {
        if (motor) motor->pitch = wantedpitch;
        canfire = false;
        x += runXrotation;
    } else if (wantedspeed >= motor_spin) {
        if (motor) {
            motor->pitch = wantedpitch;
            // Started only when silent, otherwise the loop would begin anew in each frame.
            if (!motor->is_playing()) {
                motor->clip = servosound;
                motor->loop = true;
                motor->play();
            }
        }
        // From 0.35 up to 500 the motor is heard but the gun does not shoot yet.
        canfire = wantedspeed >= firing_spin;
    } else if (motor) {
        motor->stop();
    }
    wantedrotation = sway_towards(x, dt);
}

void minigun::trigger() {
    if (shoot_held()) {
        // Set even while canfire is false, because the spin has to build up before a first shot is
        // possible. The jump branch asks for canfire first, so it sets aijm only on a gun that is
        // already fast enough.
        aijm = true;
        if (canfire) fire();
    } else if (jump_held() && !isreloading && canfire) {
        aijm = true;
        fire();
    }
}

// ---- shooting and reloading ---------------------------------------------------------------

void minigun::fire() {
    if (!may_fire()) return;
    kick(-0.05f, -0.01f);
    send_recoil();
    start_routine(flashthemuzzle());
    if (rayfirer) rayfirer->send_message(engine::kit::message::fire);
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.0f);
    play_fire_and_count();
    start_routine(ejectshell(shellejectdelay));
    if (currentammo <= 0) reload();
}

void minigun::reload() {
    if (!usable() || animation_playing() || !canreload || isreloading) return;
    float L = clip_length(reloadAnim);
    start_routine(setreload(L));
    play_reload();
    // Called in the same step that starts the clip, not when the clip ends.
    take_rounds();
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine minigun::ejectshell(float waitTime) {
    // Cases fly out to the other side.
    return eject_case(waitTime, shell, shellPos, {-30, 80, 0}, {-500, 20, 400});
}

}  // namespace weapons
