// MagazineWeapon: what the magazine-fed firearms (machinegun, minigun, pulser, slugger) repeat
// from the reference firearm, written once over the class's own fields. Each class keeps its own
// field table, draw, per-frame step, shot and reload, and calls these steps where they fit.
#pragma once

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "player/messages.h"
#include "weapons/hand_weapon.h"

namespace weapons {

// Most rounds a magazine or reserve starts with; a pickup may add beyond it in play.
inline constexpr int max_magazine_rounds = 100000;

template <class W>
class MagazineWeapon : public HandWeapon {
public:
    // The start step: the magazine size and the fields of view remembered, then the draw.
    void start() override {
        W& w = self();
        w.ammoToReloadStatic = w.ammoToReload;
        w.nextField = w.normalFOV;
        w.weaponnextfield = w.weaponnormalFOV;
        stop_animation();
        w.onstart();
    }

    void doNormal() { self().onstart(); }
    void doRetract() { play_clip(self().hideAnim); }
    void aim1() {
        if (entity().active_in_tree()) self().aijm = !self().aijm;
    }
    void aim2() {}
    void Fire() {}
    void granat() {
        if (entity().active_in_tree() && !animation_playing()) throw_now();
    }

    engine::Routine setreload(float waitTime) {
        W& w = self();
        holder(w.player).lock_for_reload(true);
        w.canaim = false;
        w.isreloading = true;
        co_await engine::wait_seconds(waitTime);
        w.isreloading = false;
        w.canaim = true;
        holder(w.player).lock_for_reload(false);
    }
    engine::Routine flashthemuzzle() { return flash(self().muzzle); }
    engine::Routine setThrowGrenade() {
        return throw_grenade(self().grenadethrower, self().retract, &self().canaim);
    }

protected:
    W& self() { return static_cast<W&>(*this); }

    // ---- the field table ----------------------------------------------------------------
    // The entry points every magazine weapon answers.
    static void describe_handlers(engine::ClassBuilder<W>& b) {
        b.handler("onstart", &W::onstart)
            .handler(game::message::draw, &W::doNormal)
            .handler(game::message::retract, &W::doRetract)
            .handler("aim1", &W::aim1)
            .handler("aim2", &W::aim2)
            .handler("Fire", &W::Fire)
            .handler("granat", &W::granat)
            .handler("reload", &W::reload);
    }
    // The model's positions, fields of view and glide speed: the head of every table.
    static void describe_placement(engine::ClassBuilder<W>& b) {
        b.field("normalposition", &W::normalposition)
            .field("aimposition", &W::aimposition)
            .field("retractPos", &W::retractPos)
            .field("aimFOV", &W::aimFOV)
            .field("normalFOV", &W::normalFOV)
            .field("weaponnormalFOV", &W::weaponnormalFOV)
            .field("weaponaimFOV", &W::weaponaimFOV)
            .field("speed", &W::speed);
    }
    // The audio sources and clips of the classes without a motor.
    static void describe_sounds(engine::ClassBuilder<W>& b) {
        b.field("myAudioSource", &W::myAudioSource)
            .field("fireAudioSource", &W::fireAudioSource)
            .field("emptySound", &W::emptySound)
            .field("fireSound", &W::fireSound)
            .field("readySound", &W::readySound)
            .field("reloadSound", &W::reloadSound);
    }
    // The projectile template and its launch point, for the classes that launch one.
    static void describe_projectile(engine::ClassBuilder<W>& b) {
        b.field("projectile", &W::projectile).field("projectilePos", &W::projectilePos);
    }
    static void describe_magazine_size(engine::ClassBuilder<W>& b) {
        b.field("ammoToReload", &W::ammoToReload)
            .range(1, max_magazine_rounds)
            .own("ammoToReloadStatic", &W::ammoToReloadStatic);
    }
    // The hit-scan firer's settings, for the classes that fire through it.
    static void describe_hitscan(engine::ClassBuilder<W>& b) {
        b.field("projectilecount", &W::projectilecount)
            .range(1, engine::HitscanFirer::max_projectile_count)
            .field("inaccuracy", &W::inaccuracy)
            .field("spreadNormal", &W::spreadNormal)
            .field("spreadAim", &W::spreadAim)
            .field("force", &W::force)
            .field("damage", &W::damage)
            .field("range", &W::range);
    }
    // From the unused damping to the put-away clip.
    static void describe_clips(engine::ClassBuilder<W>& b) {
        b.field("smoothdamping", &W::smoothdamping)
            .field("recoil", &W::recoil)
            .field("fireAnim", &W::fireAnim)
            .field("fireAnimSpeed", &W::fireAnimSpeed)
            .range(0.05, 20)
            .field("reloadAnim", &W::reloadAnim)
            .field("readyAnim", &W::readyAnim)
            .field("hideAnim", &W::hideAnim);
    }
    static void describe_rounds(engine::ClassBuilder<W>& b) {
        b.field("ammo", &W::ammo)
            .range(0, max_magazine_rounds)
            .field("currentammo", &W::currentammo)
            .range(0, max_magazine_rounds)
            .field("muzzle", &W::muzzle);
    }
    // From the weapon camera to the grenade thrower.
    static void describe_state(engine::ClassBuilder<W>& b) {
        b.field("weaponcamera", &W::weaponcamera)
            .field("recoilCamera", &W::recoilCamera)
            .field("runXrotation", &W::runXrotation)
            .own("nextField", &W::nextField)
            .own("weaponnextfield", &W::weaponnextfield)
            .own("wantedrotation", &W::wantedrotation)
            .own("canaim", &W::canaim)
            .own("canfire", &W::canfire)
            .own("canreload", &W::canreload)
            .own("retract", &W::retract)
            .own("isreloading", &W::isreloading)
            .field("grenadethrower", &W::grenadethrower);
    }
    static void describe_player(engine::ClassBuilder<W>& b) {
        b.field("player", &W::player).own("aijm", &W::aijm);
    }

    // ---- the set-up check ---------------------------------------------------------------
    // The player, the animation player and both audio sources.
    void need_common(engine::RequiredRefs& refs) {
        need_player_and_animation(refs, self().player);
        refs.field(self().myAudioSource, "myAudioSource");
        refs.field(self().fireAudioSource, "fireAudioSource");
    }
    // The projectile template and where its copies start.
    void need_projectile(engine::RequiredRefs& refs) {
        refs.field(self().projectile, "projectile");
        refs.field(self().projectilePos, "projectilePos");
    }
    // The four clips, then the verdict (once).
    bool check_clips(engine::RequiredRefs& refs) {
        W& w = self();
        return check_once(refs, {{w.fireAnim, "fireAnim"},
                                 {w.reloadAnim, "reloadAnim"},
                                 {w.readyAnim, "readyAnim"},
                                 {w.hideAnim, "hideAnim"}});
    }

    // ---- drawing ------------------------------------------------------------------------
    // The hit-scan firer's five settings, for the classes that fire through it.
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
    // The draw up to the magazine model: both sources silenced, the player stopped; false
    // when the weapon goes on with the interrupted reload instead.
    bool begin_draw() {
        W& w = self();
        if (w.myAudioSource) w.myAudioSource->stop();
        if (w.fireAudioSource) w.fireAudioSource->stop();
        stop_animation();
        if (w.isreloading) {
            w.reload();
            return false;
        }
        return true;
    }
    // The ready sound and animation.
    void play_ready() {
        play_on(self().myAudioSource.get(), self().readySound);
        play_clip(self().readyAnim);
    }

    // ---- every frame --------------------------------------------------------------------
    // The zoom, the grenade button, the lowered model and the ammunition report.
    void frame_start(float dt) {
        W& w = self();
        zoom_cameras(dt, w.nextField, w.weaponnextfield, w.weaponcamera.get());
        if (throw_held() && !animation_playing()) throw_now();
        if (w.retract) {
            w.canaim = false;
            w.canfire = false;
            move_model_towards(w.retractPos, 5 * dt);
        }
        holder(w.player).show_ammo(w.currentammo, w.ammo);
    }
    // The sway with the pitch `x`; a running player cannot shoot and pitches the model.
    void sway_with_run(float x, float dt) {
        W& w = self();
        if (holder(w.player).running()) {
            w.canfire = false;
            x += w.runXrotation;
        } else {
            w.canfire = true;
        }
        w.wantedrotation = sway_towards(x, dt);
    }
    // Glides the model and sets the zoom targets for aiming or the hip; true when aiming.
    bool aim_or_hip(float dt) {
        W& w = self();
        bool aiming = w.aijm && w.canaim && !holder(w.player).running();
        move_model_towards(aiming ? w.aimposition : w.normalposition, w.speed * dt);
        w.weaponnextfield = aiming ? w.weaponaimFOV : w.weaponnormalFOV;
        w.nextField = aiming ? w.aimFOV : w.normalFOV;
        return aiming;
    }
    // The spread of the aiming state, kept on the firer so every shot uses it.
    void choose_spread(bool aiming) {
        W& w = self();
        w.inaccuracy = aiming ? w.spreadAim : w.spreadNormal;
        if (engine::HitscanFirer* firer = firer_on(w.rayfirer)) firer->spread = w.inaccuracy;
    }
    // An empty weapon reloads while the reserve holds rounds, otherwise it clicks.
    void empty_or_reload() {
        W& w = self();
        if (w.ammo > 0) {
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
    // The per-frame step of a weapon that chooses no spread.
    void step_without_spread() {
        if (!usable()) return;
        float dt = world().delta_time();
        frame_start(dt);
        sway_with_run(mouse_pitch_sway(), dt);
        aim_or_hip(dt);
        if (self().currentammo <= 0) empty_or_reload();
        pull_trigger();
    }
    // The touch trigger, or "Jump" outside a reload.
    void pull_trigger() {
        W& w = self();
        if (w.canfire && (shoot_held() || (jump_held() && !w.isreloading))) w.fire();
    }

    // ---- shooting and reloading ---------------------------------------------------------
    bool may_fire() { return usable() && entity().active_in_tree() && !animation_playing(); }
    void send_recoil() {
        W& w = self();
        if (w.recoilCamera) w.recoilCamera->send_message(game::message::recoil, w.recoil);
    }
    // The fire animation at its speed and one round less.
    void play_fire_and_count() {
        W& w = self();
        play_clip(w.fireAnim, w.fireAnimSpeed);
        w.currentammo -= 1;
    }
    void play_reload() {
        W& w = self();
        play_on(w.myAudioSource.get(), w.reloadSound);
        play_clip(w.reloadAnim);
    }
    // A magazine's worth from the reserve, or what the reserve still holds.
    void take_rounds() {
        W& w = self();
        int n = w.ammoToReload <= w.ammo ? w.ammoToReload : w.ammo;
        w.ammo -= n;
        w.currentammo += n;
        w.ammoToReload = w.ammoToReloadStatic;
    }
    // A copy of the projectile template at the launch point.
    void launch_projectile() { copy_at(self().projectile, self().projectilePos); }

private:
    void throw_now() { start_throw(self().grenadethrower, self().retract, &self().canaim); }
};

}  // namespace weapons
