// The steps the three launchers share with the reference firearm.
#include "weapons/launcher.h"

#include <algorithm>

#include "platform/core/world.h"

namespace weapons {

// ---- drawing and putting away -------------------------------------------------------------

void Launcher::start() {
    ammoToReloadStatic = ammoToReload;
    nextField = normalFOV;
    weaponnextfield = weaponnormalFOV;
    stop_animation();
    onstart();
}

bool Launcher::check_setup() {
    engine::RequiredRefs refs(*this);
    need_player_and_animation(refs, player);
    refs.field(myAudioSource, "myAudioSource");
    refs.field(fireAudioSource, "fireAudioSource");
    need_own(refs);
    return check_once(refs, {{fireAnim, "fireAnim"},
                             {reloadAnim, "reloadAnim"},
                             {readyAnim, "readyAnim"},
                             {hideAnim, "hideAnim"}});
}

void Launcher::onstart() {
    if (!check_setup()) return;
    if (myAudioSource) myAudioSource->stop();
    if (fireAudioSource) fireAudioSource->stop();
    configure_firer();
    stop_animation();
    if (isreloading) {
        reload();
        return;
    }
    show_load();
    play_on(myAudioSource.get(), readySound);
    play_clip(readyAnim);
    canaim = true;
    canfire = true;
}

void Launcher::doRetract() { play_clip(hideAnim); }

// A switch asked for during the emptying shot puts the weapon away half a second later; a reload
// that began once the hide clip had ended is cut off there, with its routine. Its lock must not
// outlive it, or switching and climbing would stay locked for good, and neither may the cap it
// put on `ammoToReload`. Rounds it moved stay moved, the ones it had not loaded stay in reserve,
// and the next draw shows the loaded model again.
void Launcher::on_disable() {
    if (!isreloading || entity().destroy_pending()) return;
    lock_for_reload(false);
    ammoToReload = ammoToReloadStatic;
}

void Launcher::aim1() {
    if (entity().active_in_tree()) aijm = !aijm;
}

void Launcher::granat() {
    if (entity().active_in_tree() && !animation_playing())
        start_throw(grenadethrower, retract, &canaim);
}

// ---- every frame --------------------------------------------------------------------------

void Launcher::update() {
    if (!usable()) return;
    float dt = world().delta_time();
    zoom_cameras(dt, nextField, weaponnextfield, weaponcamera.get());
    if (throw_held() && !animation_playing()) start_throw(grenadethrower, retract, &canaim);
    if (retract) {
        canaim = false;
        canfire = false;
        move_model_towards(retractPos, 5 * dt);
    }
    holder(player).show_ammo(currentammo, ammo);
    sway(dt);
    aim_or_hip(dt);
    if (currentammo <= 0) empty_or_reload();
    if (canfire && (shoot_held() || (jump_held() && !isreloading))) fire();
}

void Launcher::sway(float dt) {
    float x = mouse_pitch_sway();
    if (holder(player).running()) {
        canfire = false;
        x += runXrotation;
    } else {
        canfire = true;
    }
    wantedrotation = sway_towards(x, dt);
}

void Launcher::aim_or_hip(float dt) {
    bool aiming = aijm && canaim && !holder(player).running();
    use_spread(aiming);
    move_model_towards(aiming ? aimposition : normalposition, speed * dt);
    weaponnextfield = aiming ? weaponaimFOV : weaponnormalFOV;
    nextField = aiming ? aimFOV : normalFOV;
}

void Launcher::empty_or_reload() {
    if (ammo > 0) {
        // A reserve refilled while the trigger was held clicking would otherwise leave reloads
        // refused for good.
        canreload = true;
        reload();
        return;
    }
    canfire = false;
    canreload = false;
    if (shoot_held() || (jump_held() && myAudioSource && !myAudioSource->is_playing())) {
        if (myAudioSource) myAudioSource->play_once(emptySound);
    } else {
        canreload = true;
    }
}

// ---- shots and reloads --------------------------------------------------------------------

bool Launcher::may_fire() const {
    return usable() && entity().active_in_tree() && !animation_playing() && currentammo > 0;
}

void Launcher::send_recoil() {
    if (recoilCamera) recoilCamera->send_message(game::message::recoil, recoil);
}

void Launcher::finish_shot() {
    play_shot(fireAudioSource.get(), fireSound, 0.9f, 1.0f);
    play_clip(fireAnim, fireAnimSpeed);
    currentammo -= 1;
    if (currentammo <= 0) reload();
}

bool Launcher::may_reload() const {
    return usable() && !animation_playing() && canreload && !isreloading && ammo > 0;
}

void Launcher::play_reload() {
    play_on(myAudioSource.get(), reloadSound);
    play_clip(reloadAnim);
}

void Launcher::reload_at_once() {
    if (!may_reload()) return;
    start_routine(setreload(reload_length()));
    play_reload();
    move_rounds();
    ammoToReload = ammoToReloadStatic;
}

void Launcher::move_rounds() {
    int n = std::clamp(ammoToReload, 0, std::max(ammo, 0));
    ammo -= n;
    currentammo += n;
}

void Launcher::lock_for_reload(bool locked) {
    holder(player).lock_for_reload(locked);
    canaim = !locked;
    isreloading = locked;
}

engine::Routine Launcher::reload_showing(Ref<engine::Entity> load, float shown_at, float waitTime) {
    lock_for_reload(true);
    co_await engine::wait_seconds(shown_at * waitTime);
    if (load && currentammo > 0) load->set_active(true);
    co_await engine::wait_seconds((1 - shown_at) * waitTime);
    lock_for_reload(false);
}

engine::Routine Launcher::setThrowGrenade() {
    return throw_grenade(grenadethrower, retract, &canaim);
}

}  // namespace weapons
