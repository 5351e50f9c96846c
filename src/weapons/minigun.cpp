// The rotary gun.
#include "weapons/minigun.h"

namespace weapons {

void minigun::describe(engine::ClassBuilder<minigun>& b) {
    describe_placement(b);
    b.field("servoAudioSource", &minigun::servoAudioSource)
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
    describe_case(b);
    describe_rounds(b);
    b.field("muzzle", &minigun::muzzle)
        .own("nextshot", &minigun::nextshot)
        .field("shotinterval", &minigun::shotinterval);
    describe_state(b);
    describe_tail(b);
}

// ---- drawing ------------------------------------------------------------------------------

void minigun::need_own(engine::RequiredRefs& refs) {
    refs.field(servoAudioSource, "servoAudioSource");
    refs.field(barrels, "barrels");
}

void minigun::onstart() {
    if (!check_setup() || !begin_draw()) return;
    play_ready();
    // Only aiming: shooting waits for the spin.
    canaim = true;
}

// ---- every frame --------------------------------------------------------------------------

void minigun::spin(float dt) {
    float t = engine::clamp01(2 * dt);
    wantedspeed = engine::lerp(wantedspeed, barrelsrotatespeed, t);
    wantedpitch = engine::lerp(wantedpitch, pitchspeed, t);
    if (barrels) barrels->rotate_local(barrelrotatedirection * (dt * wantedspeed));
}

void minigun::sway(float dt) {
    spin(dt);
    float x = mouse_pitch_sway() - 10;
    engine::AudioSource* motor = servoAudioSource.get();
    if (holder(player).running()) {
        if (motor) motor->pitch = wantedpitch;
        canfire = false;
        x += runXrotation;
    } else if (wantedspeed >= motor_spin) {
        if (motor) {
            motor->pitch = wantedpitch;
            if (!motor->is_playing()) {
                motor->clip = servosound;
                motor->loop = true;
                motor->play();
            }
        }
        canfire = wantedspeed >= firing_spin;
    } else if (motor) {
        motor->stop();
    }
    wantedrotation = sway_towards(x, dt);
}

void minigun::after_aim(bool aiming) {
    barrelsrotatespeed = aiming ? 600.0f : 0.0f;
    pitchspeed = aiming ? 1.0f : 0.3f;
}

void minigun::trigger() {
    if (shoot_held()) {
        aijm = true;
        if (canfire) fire();
    } else if (jump_held() && !isreloading && canfire) {
        aijm = true;
        fire();
    }
}

// ---- routines -----------------------------------------------------------------------------

engine::Routine minigun::ejectshell(float waitTime) {
    // Cases fly out to the other side.
    return eject_case(waitTime, shell, shellPos, {-30, 80, 0}, {-500, 20, 400});
}

}  // namespace weapons
