// Firearm: what every firearm class does exactly as the reference firearm does, written once over
// the class's own fields. `W` is the class: it declares its fields in its own order (and says
// that order in its describe(), from the runs below), and replaces any step here that it does its
// own way. A step hidden by a class of the same name is the class's; the hooks (marked "hook")
// are the places where the classes differ inside a shared step.
//
// Which of the reference firearm's steps a class has follows from its fields: the hit-scan
// settings and spread only with a `rayfirer`, the magazine model only with a `clipShell`, the
// projectile copy only with a `projectile`.
#pragma once

#include <algorithm>
#include <utility>

#include "platform/core/world.h"
#include "platform/kit/hitscan_firer.h"
#include "player/messages.h"
#include "weapons/hand_weapon.h"

namespace weapons {

template <class W>
concept fires_rays = requires(W& w) {
    w.rayfirer;
};
template <class W>
concept has_magazine_model = requires(W& w) {
    w.clipShell;
};
template <class W>
concept launches_projectile = requires(W& w) {
    w.projectile;
};
template <class W>
concept answers_aim2 = requires(W& w) {
    w.aim2();
};

template <class W>
class Firearm : public HandWeapon {
public:
    // Most rounds a weapon or reserve starts with; a pickup may add beyond it in play.
    static constexpr int max_rounds = 100000;

    // The start step: the magazine size and the fields of view remembered, then the draw.
    void start() override {
        W& w = self();
        w.ammoToReloadStatic = w.ammoToReload;
        w.nextField = w.normalFOV;
        w.weaponnextfield = w.weaponnormalFOV;
        stop_animation();
        w.onstart();
    }

    void update() override {
        if (!usable()) return;
        W& w = self();
        float dt = world().delta_time();
        zoom_cameras(dt, w.nextField, w.weaponnextfield, w.weaponcamera.get());
        if (throw_held() && !animation_playing()) throw_now();
        if (w.retract) {
            w.canaim = false;
            w.canfire = false;
            move_model_towards(w.retractPos, 5 * dt);
        }
        holder(w.player).show_ammo(w.currentammo, w.ammo);
        w.sway(dt);
        w.after_aim(aim_or_hip(dt));
        w.show_rounds();
        if (w.currentammo <= 0) empty_or_reload();
        w.trigger();
    }

    // A switch asked for during the emptying shot puts the weapon away half a second later; a
    // reload that began once the hide clip had ended is cut off there, with its routines. Its
    // locks must not outlive it, or switching and climbing would stay locked for good and the
    // weapon would refuse every later reload. The rounds it moved stay moved.
    void on_disable() override {
        W& w = self();
        if (!w.isreloading || entity().destroy_pending() || entity().active_in_tree()) return;
        unlock();
        reload_cut_ = true;
    }

    // ---- entry points -------------------------------------------------------------------
    // The draw of the reference firearm: the firer set up, the magazine model (or the class's
    // load) shown, the ready sound and clip, then the weapon may aim and shoot.
    void onstart() {
        W& w = self();
        if (!w.check_setup() || !begin_draw()) return;
        w.show_load();
        show_ready();
    }
    void doNormal() { self().onstart(); }
    void doRetract() { play_clip(self().hideAnim); }
    void aim1() {
        if (entity().active_in_tree()) self().aijm = !self().aijm;
    }
    void Fire() {}
    void granat() {
        if (entity().active_in_tree() && !animation_playing()) throw_now();
    }

    // The reference firearm's shot: kick and recoil, flash, what the class launches, the shot
    // sound and clip, one round less, the case, and the reload request of the emptying shot.
    void fire() {
        W& w = self();
        if (!may_fire()) return;
        kick_and_recoil();
        start_routine(w.flashthemuzzle());
        w.launch();
        shot_sound_and_clip(w.fireAnimSpeed);
        w.spent_case();
        end_shot();
    }
    // The reference firearm's reload: the lock for the reload clip's length, the magazine model
    // hidden for its first half, the reload sound and clip, and the rounds moved at once.
    void reload() {
        W& w = self();
        if (!w.may_reload()) return;
        float L = clip_length(w.reloadAnim);
        start_routine(w.setreload(L));
        if constexpr (has_magazine_model<W>) start_routine(w.deactivateShell(L * 0.5f));
        play_reload();
        take_rounds();
    }

    // ---- routines -----------------------------------------------------------------------
    engine::Routine setreload(float waitTime) {
        lock();
        co_await engine::wait_seconds(waitTime);
        unlock();
    }
    engine::Routine deactivateShell(float waitTime) {
        W& w = self();
        if (w.clipShell) w.clipShell->set_active(false);
        co_await engine::wait_seconds(waitTime);
        if (w.clipShell) w.clipShell->set_active(true);
    }
    engine::Routine ejectshell(float waitTime) {
        W& w = self();
        return eject_case(waitTime, w.shell, w.shellPos, {30, 80, 0}, {500, 20, 800});
    }
    engine::Routine flashthemuzzle() { return flash(self().muzzle); }
    engine::Routine setThrowGrenade() {
        return throw_grenade(self().grenadethrower, self().retract, &self().canaim);
    }

protected:
    W& self() { return static_cast<W&>(*this); }

    // ---- the field table: runs of fields in the order every class that has them keeps ---
    static void describe_placement(engine::ClassBuilder<W>& b) {
        b.field("normalposition", &W::normalposition)
            .field("aimposition", &W::aimposition)
            .field("retractPos", &W::retractPos)
            .field("aimFOV", &W::aimFOV)
            .field("normalFOV", &W::normalFOV)
            .field("weaponnormalFOV", &W::weaponnormalFOV)
            .field("weaponaimFOV", &W::weaponaimFOV)
            .field("speed", &W::speed)
            .field("myAudioSource", &W::myAudioSource)
            .field("fireAudioSource", &W::fireAudioSource);
    }
    // The sound clips of the classes that reload a magazine.
    static void describe_sounds(engine::ClassBuilder<W>& b) {
        b.field("emptySound", &W::emptySound)
            .field("fireSound", &W::fireSound)
            .field("readySound", &W::readySound)
            .field("reloadSound", &W::reloadSound);
    }
    static void describe_magazine_size(engine::ClassBuilder<W>& b) {
        b.field("ammoToReload", &W::ammoToReload)
            .range(1, max_rounds)
            .own("ammoToReloadStatic", &W::ammoToReloadStatic);
    }
    static void describe_ray_count(engine::ClassBuilder<W>& b) {
        b.field("projectilecount", &W::projectilecount)
            .range(1, engine::HitscanFirer::max_projectile_count);
    }
    static void describe_spread_to_range(engine::ClassBuilder<W>& b) {
        b.field("inaccuracy", &W::inaccuracy)
            .field("spreadNormal", &W::spreadNormal)
            .field("spreadAim", &W::spreadAim)
            .field("force", &W::force)
            .field("damage", &W::damage)
            .field("range", &W::range);
    }
    // The hit-scan firer's settings, then the unused damping and the recoil.
    static void describe_hitscan(engine::ClassBuilder<W>& b) {
        describe_ray_count(b);
        describe_spread_to_range(b);
        describe_recoil(b);
    }
    static void describe_recoil(engine::ClassBuilder<W>& b) {
        b.field("smoothdamping", &W::smoothdamping).field("recoil", &W::recoil);
    }
    static void describe_fire_anim(engine::ClassBuilder<W>& b) {
        b.field("fireAnim", &W::fireAnim)
            .field("fireAnimSpeed", &W::fireAnimSpeed)
            .range(0.05, 20)
            .field("reloadAnim", &W::reloadAnim)
            .field("readyAnim", &W::readyAnim);
    }
    // fireAnim to hideAnim of the classes that reload a magazine.
    static void describe_clips(engine::ClassBuilder<W>& b) {
        describe_fire_anim(b);
        b.field("hideAnim", &W::hideAnim);
    }
    static void describe_case(engine::ClassBuilder<W>& b) {
        b.field("shell", &W::shell)
            .field("shellPos", &W::shellPos)
            .field("shellejectdelay", &W::shellejectdelay);
    }
    static void describe_rounds(engine::ClassBuilder<W>& b) {
        b.field("ammo", &W::ammo)
            .range(0, max_rounds)
            .field("currentammo", &W::currentammo)
            .range(0, max_rounds);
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
    // The hit-scan firer where the class has one, the player and the aim toggle: the tail of
    // every table, with the entry points.
    static void describe_tail(engine::ClassBuilder<W>& b) {
        if constexpr (fires_rays<W>) b.field("rayfirer", &W::rayfirer);
        b.field("player", &W::player).own("aijm", &W::aijm);
        b.handler("onstart", &W::onstart)
            .handler(game::message::draw, &W::doNormal)
            .handler(game::message::retract, &W::doRetract)
            .handler("aim1", &W::aim1);
        if constexpr (answers_aim2<W>) b.handler("aim2", &W::aim2);
        b.handler("Fire", &W::Fire).handler("granat", &W::granat).handler("reload", &W::reload);
    }

    // ---- the set-up check ---------------------------------------------------------------
    // The player and the animation player, the hit-scan firer, both audio sources and the
    // projectile, as far as the class has them.
    void need_firearm_refs(engine::RequiredRefs& refs) {
        W& w = self();
        need_player_and_animation(refs, w.player);
        if constexpr (fires_rays<W>)
            refs.need(firer_on(w.rayfirer) != nullptr,
                      "field \"rayfirer\" (an object with a HitscanFirer)");
        refs.field(w.myAudioSource, "myAudioSource");
        refs.field(w.fireAudioSource, "fireAudioSource");
        if constexpr (launches_projectile<W>) {
            refs.field(w.projectile, "projectile");
            refs.field(w.projectilePos, "projectilePos");
        }
    }
    // The check of a class with the reference firearm's four clips (once).
    bool check_setup() {
        W& w = self();
        engine::RequiredRefs refs(*this);
        need_firearm_refs(refs);
        w.need_own(refs);
        return check_once(refs, {{w.fireAnim, "fireAnim"},
                                 {w.reloadAnim, "reloadAnim"},
                                 {w.readyAnim, "readyAnim"},
                                 {w.hideAnim, "hideAnim"}});
    }
    // hook: the references only the class needs.
    void need_own(engine::RequiredRefs&) {}

    // ---- drawing ------------------------------------------------------------------------
    // The first steps of a draw: both sources silenced, the firer set up, every clip stopped;
    // false when a reload still runs, which the draw leaves to finish.
    bool begin_draw() {
        W& w = self();
        if (w.myAudioSource) w.myAudioSource->stop();
        if (w.fireAudioSource) w.fireAudioSource->stop();
        if constexpr (fires_rays<W>) write_firer_settings();
        stop_animation();
        if (w.isreloading) {
            w.reload();
            return false;
        }
        return true;
    }
    // hook: what the draw shows where the reference firearm shows its magazine model.
    void show_load() {
        if constexpr (has_magazine_model<W>) {
            if (self().clipShell) self().clipShell->set_active(true);
        }
    }
    void play_ready() {
        play_on(self().myAudioSource.get(), self().readySound);
        play_clip(self().readyAnim);
    }
    // The last steps of a draw: the ready sound and clip, then the weapon may aim and shoot.
    void show_ready() {
        play_ready();
        self().canaim = true;
        self().canfire = true;
    }
    // True once after a reload was cut off by a put-away: a class that loads round by round
    // starts it again at the next draw to top the weapon up.
    bool take_cut_reload() { return std::exchange(reload_cut_, false); }

    // ---- every frame: the hooks and their reference steps ----------------------------------
    // hook: the sway; a running player cannot shoot and pitches the model.
    void sway(float dt) { sway_with_run(mouse_pitch_sway(), dt); }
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
    // hook: what follows the choice between aiming and the hip.
    void after_aim(bool) {}
    // hook: a display of the rounds, just before the weapon's count is tested.
    void show_rounds() {}
    // hook: the trigger: the touch button, or "Jump" outside a reload.
    void trigger() {
        W& w = self();
        if (w.canfire && (shoot_held() || (jump_held() && !w.isreloading))) w.fire();
    }

    // ---- shooting -----------------------------------------------------------------------
    // A shot may go: the weapon is set up, drawn and idle, and holds a round (a weapon never
    // fires a round it does not hold, so its count never goes below 0).
    bool may_fire() {
        return usable() && entity().active_in_tree() && !animation_playing() &&
               self().currentammo > 0;
    }
    // The same for a weapon whose shot is followed by a stroke: the stroke or a reload under
    // way holds it back even in a frame between two of their clips, and an empty weapon asks
    // for a reload instead.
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
    // The pump or bolt stroke that follows a shot; `may_shoot` and `may_reload` wait for it.
    void start_cycle(engine::Routine routine) { cycling_ = start_routine(std::move(routine)); }

    void send_recoil() {
        W& w = self();
        if (w.recoilCamera) w.recoilCamera->send_message(game::message::recoil, w.recoil);
    }
    void kick_and_recoil() {
        kick(-0.05f, -0.01f);
        send_recoil();
    }
    void fire_rays() {
        if (self().rayfirer) self().rayfirer->send_message(engine::kit::message::fire);
    }
    void launch_projectile() { copy_at(self().projectile, self().projectilePos); }
    // hook: what a shot sends out: rays through the hit-scan firer, or a projectile copy.
    void launch() {
        if constexpr (launches_projectile<W>) launch_projectile();
        else fire_rays();
    }
    // hook: the case of the shot, for the classes that eject one with it.
    void spent_case() {}
    // The shot sound (pitch from 0.9 to `pitch_hi`), the shot clip and one round less.
    void shot_sound_and_clip(float anim_speed, float pitch_hi = 1.0f) {
        W& w = self();
        play_shot(w.fireAudioSource.get(), w.fireSound, 0.9f, pitch_hi);
        play_clip(w.fireAnim, anim_speed);
        w.currentammo -= 1;
    }
    // The muzzle flash, the rays, the shot sound and clip, and one round less.
    void discharge(float anim_speed) {
        start_routine(self().flashthemuzzle());
        fire_rays();
        shot_sound_and_clip(anim_speed);
    }
    // The emptying shot asks for a reload (refused while the shot clip plays).
    void end_shot() {
        if (self().currentammo <= 0) self().reload();
    }

    // ---- reloading ----------------------------------------------------------------------
    // hook: the refusal test of a reload: any clip playing, reloads switched off, one under
    // way, or the stroke after a shot still working.
    bool may_reload() {
        W& w = self();
        return usable() && !animation_playing() && w.canreload && !w.isreloading &&
               !cycling_.running();
    }
    void play_reload() {
        play_on(self().myAudioSource.get(), self().reloadSound);
        play_clip(self().reloadAnim);
    }
    // The rounds a reload moves: the magazine size, or what the reserve holds when that is less.
    int rounds_for_reload() {
        W& w = self();
        return std::max(0, std::min(w.ammoToReload, w.ammo));
    }
    // Moves the rounds of one reload from the reserve into the weapon.
    void move_rounds() {
        int n = rounds_for_reload();
        self().ammo -= n;
        self().currentammo += n;
    }
    // The same, then the magazine size restored.
    void take_rounds() {
        move_rounds();
        self().ammoToReload = self().ammoToReloadStatic;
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
        holder(w.player).lock_for_reload(true);
        w.canaim = false;
        w.isreloading = true;
    }
    // The reverse, and the magazine size restored.
    void unlock() {
        W& w = self();
        w.isreloading = false;
        w.canaim = true;
        holder(w.player).lock_for_reload(false);
        w.ammoToReload = w.ammoToReloadStatic;
    }
    // The reload lock for `waitTime`, with the loaded model `load` shown again `shown_at` of
    // the way through (only when the weapon holds a round by then).
    engine::Routine reload_showing(Ref<engine::Entity> load, float shown_at, float waitTime) {
        lock();
        co_await engine::wait_seconds(shown_at * waitTime);
        if (load && self().currentammo > 0) load->set_active(true);
        co_await engine::wait_seconds((1 - shown_at) * waitTime);
        unlock();
    }

private:
    void throw_now() { start_throw(self().grenadethrower, self().retract, &self().canaim); }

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

    // Glides the model and sets the zoom targets for aiming or the hip, and, for a weapon with
    // a hit-scan firer, the spread of that state, kept on the firer so every shot uses it; true
    // when aiming.
    bool aim_or_hip(float dt) {
        W& w = self();
        bool aiming = w.aijm && w.canaim && !holder(w.player).running();
        move_model_towards(aiming ? w.aimposition : w.normalposition, w.speed * dt);
        w.weaponnextfield = aiming ? w.weaponaimFOV : w.weaponnormalFOV;
        w.nextField = aiming ? w.aimFOV : w.normalFOV;
        if constexpr (fires_rays<W>) {
            w.inaccuracy = aiming ? w.spreadAim : w.spreadNormal;
            if (engine::HitscanFirer* firer = firer_on(w.rayfirer)) firer->spread = w.inaccuracy;
        }
        return aiming;
    }

    // An empty weapon reloads while the reserve holds rounds, otherwise it clicks.
    void empty_or_reload() {
        W& w = self();
        if (w.ammo > 0) {
            // A reserve refilled while the trigger was held clicking would otherwise leave
            // reloads refused for good.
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
    bool reload_cut_ = false;
};

}  // namespace weapons
