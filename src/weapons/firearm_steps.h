// FirearmSteps: what the shell-by-shell and bolt-action firearms do exactly as the reference
// firearm does (the start step, the per-frame step, drawing, aiming, the empty click, the shot
// itself and the reload lock), written once over each class's own fields. `W` is the class; it
// declares the fields in its own order and its own `onstart`, `fire`, `reload` and routines.
#pragma once

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "player/messages.h"
#include "weapons/hand_weapon.h"

namespace weapons {

template <class W>
class FirearmSteps : public HandWeapon {
public:
    // Most rounds a weapon or reserve starts with; a pickup may add beyond it in play.
    static constexpr int max_rounds = 100000;

    void start() override {
        W& w = self();
        w.ammoToReloadStatic = w.ammoToReload;
        w.nextField = w.normalFOV;
        w.weaponnextfield = w.weaponnormalFOV;
        stop_animation();
        w.onstart();
    }

    // The per-frame step; a class with a display of its own shows it in `show_rounds`, just
    // before the weapon's count is tested.
    void update() override {
        if (!usable()) return;
        W& w = self();
        float dt = world().delta_time();
        zoom_cameras(dt, w.nextField, w.weaponnextfield, w.weaponcamera.get());
        if (throw_held() && !animation_playing())
            start_throw(w.grenadethrower, w.retract, &w.canaim);
        if (w.retract) {
            w.canaim = false;
            w.canfire = false;
            move_model_towards(w.retractPos, 5 * dt);
        }
        holder(w.player).show_ammo(w.currentammo, w.ammo);
        sway(dt);
        aim_or_hip(dt);
        w.show_rounds();
        if (w.currentammo <= 0) empty_or_reload();
        if (w.canfire && (shoot_held() || (jump_held() && !w.isreloading))) w.fire();
    }

    void doNormal() { self().onstart(); }
    void doRetract() { play_clip(self().hideAnim); }
    void aim1() {
        if (entity().active_in_tree()) self().aijm = !self().aijm;
    }
    void Fire() {}
    void granat() {
        W& w = self();
        if (entity().active_in_tree() && !animation_playing())
            start_throw(w.grenadethrower, w.retract, &w.canaim);
    }

protected:
    W& self() { return static_cast<W&>(*this); }

    // Most of these firearms show no rounds of their own.
    void show_rounds() {}

    // The references every one of these firearms needs, before its own.
    void need_firearm_refs(engine::RequiredRefs& refs) {
        W& w = self();
        need_player_and_animation(refs, w.player);
        refs.need(firer_on(w.rayfirer) != nullptr,
                  "field \"rayfirer\" (an object with a HitscanFirer)");
        refs.field(w.myAudioSource, "myAudioSource");
        refs.field(w.fireAudioSource, "fireAudioSource");
    }

    // The first steps of a draw: both sources silenced, the firer set up, every clip stopped.
    void begin_draw() {
        W& w = self();
        if (w.myAudioSource) w.myAudioSource->stop();
        if (w.fireAudioSource) w.fireAudioSource->stop();
        write_firer_settings();
        stop_animation();
    }
    // A reload cut off when the weapon was switched off lets go of its locks, so that the weapon
    // and the player are never left locked for good; true while a reload still runs, which a
    // draw leaves to finish.
    bool release_cut_reload() {
        W& w = self();
        if (!w.isreloading || reloading_.running()) return w.isreloading;
        unlock();
        return false;
    }
    // The same for a reload of one round at a time, which then starts again to top the weapon up;
    // true when a reload runs.
    bool restart_cut_reload() {
        W& w = self();
        if (!w.isreloading) return false;
        if (release_cut_reload()) return true;
        w.reload();
        return w.isreloading;
    }
    // The last steps of a draw: the ready sound and clip, then the weapon may aim and shoot.
    void show_ready() {
        W& w = self();
        play_on(w.myAudioSource.get(), w.readySound);
        play_clip(w.readyAnim);
        w.canaim = true;
        w.canfire = true;
    }

    // A shot may go off: the weapon is drawn and idle. A pump or bolt stroke or a reload under
    // way holds it back even in a frame between two of their clips, and an empty weapon asks for
    // a reload instead, so its count never goes below 0.
    bool may_shoot() {
        W& w = self();
        if (!usable() || !entity().active_in_tree() || animation_playing()) return false;
        if (w.isreloading || cycling_.running()) return false;
        if (w.currentammo <= 0) {
            w.reload();
            return false;
        }
        return true;
    }
    // The refusal test of a reload: any clip playing, reloads switched off, one under way, or
    // the stroke after a shot still working.
    bool may_reload() {
        W& w = self();
        return usable() && !animation_playing() && w.canreload && !w.isreloading &&
               !cycling_.running();
    }
    // The pump or bolt stroke that follows a shot; `may_shoot` waits for it.
    void start_cycle(engine::Routine routine) { cycling_ = start_routine(std::move(routine)); }
    void start_reload(engine::Routine routine) { reloading_ = start_routine(std::move(routine)); }

    void kick_and_recoil() {
        W& w = self();
        kick(-0.05f, -0.01f);
        if (w.recoilCamera) w.recoilCamera->send_message(game::message::recoil, w.recoil);
    }
    // The muzzle flash, the rays, the shot sound and clip, and one round less.
    void discharge(float fire_anim_speed) {
        W& w = self();
        start_routine(w.flashthemuzzle());
        if (w.rayfirer) w.rayfirer->send_message(engine::kit::message::fire);
        play_shot(w.fireAudioSource.get(), w.fireSound, 0.9f, 1.0f);
        play_clip(w.fireAnim, fire_anim_speed);
        w.currentammo -= 1;
    }

    // The rounds a reload moves: the magazine size, or what the reserve holds when that is less.
    int rounds_for_reload() {
        W& w = self();
        return std::max(0, std::min(w.ammoToReload, w.ammo));
    }
    // One round from the reserve into the weapon, if the reserve holds one.
    bool take_one_round() {
        W& w = self();
        if (w.ammo <= 0) return false;
        w.ammo -= 1;
        w.currentammo += 1;
        return true;
    }
    // While a reload runs the weapon cannot aim and the player can neither switch nor climb.
    void lock() {
        W& w = self();
        w.isreloading = true;
        w.canaim = false;
        holder(w.player).lock_for_reload(true);
    }
    void unlock() {
        W& w = self();
        w.isreloading = false;
        w.canaim = true;
        holder(w.player).lock_for_reload(false);
        w.ammoToReload = w.ammoToReloadStatic;
    }

private:
    void write_firer_settings() {
        W& w = self();
        engine::HitscanFirer* firer = firer_on(w.rayfirer);
        if (!firer) return;
        firer->spread = w.inaccuracy;
        firer->damage = w.damage;
        firer->range = w.range;
        firer->force = w.force;
        firer->projectile_count = w.projectilecount;
    }

    void sway(float dt) {
        W& w = self();
        float x = mouse_pitch_sway();
        if (holder(w.player).running()) {
            w.canfire = false;
            x += w.runXrotation;
        } else {
            w.canfire = true;
        }
        w.wantedrotation = sway_towards(x, dt);
    }

    void aim_or_hip(float dt) {
        W& w = self();
        bool aiming = w.aijm && w.canaim && !holder(w.player).running();
        w.inaccuracy = aiming ? w.spreadAim : w.spreadNormal;
        move_model_towards(aiming ? w.aimposition : w.normalposition, w.speed * dt);
        w.weaponnextfield = aiming ? w.weaponaimFOV : w.weaponnormalFOV;
        w.nextField = aiming ? w.aimFOV : w.normalFOV;
        // Every shot uses the spread of the aiming state it is fired in.
        if (engine::HitscanFirer* firer = firer_on(w.rayfirer)) firer->spread = w.inaccuracy;
    }

    void empty_or_reload() {
        W& w = self();
        if (w.ammo > 0) {
            // A reserve refilled while the trigger was held still reloads.
            w.canreload = true;
            w.reload();
            return;
        }
        w.canfire = false;
        w.canreload = false;
        if (shoot_held() || (jump_held() && w.myAudioSource && !w.myAudioSource->is_playing())) {
            if (w.myAudioSource) w.myAudioSource->play_once(w.emptySound);
        } else {
            w.canreload = true;
        }
    }

    engine::RoutineHandle cycling_;
    engine::RoutineHandle reloading_;
};

}  // namespace weapons
