// Launcher: what the three launchers (RPG, crossbow, Thumper) do exactly as the reference firearm
// does: the draw, the per-frame step, aiming, the grenade throw, the empty click, the reload lock
// and the end of a shot. Each launcher adds the fields it has beyond these (the loaded model, the
// projectile, the muzzles, the hit-scan settings) and its own shot, reload and loading steps.
#pragma once

#include "player/messages.h"
#include "weapons/hand_weapon.h"

namespace weapons {

class Launcher : public HandWeapon {
public:
    // Most rounds a weapon or reserve starts with; a pickup may add beyond it in play.
    static constexpr int max_rounds = 100000;

    // The fields every launcher has; each class's describe() gives their declaration order.
    Vec3 normalposition;
    Vec3 aimposition;
    Vec3 retractPos;
    float aimFOV = 45;
    float normalFOV = 65;
    float weaponnormalFOV = 32;
    float weaponaimFOV = 20;
    float speed = 1;
    Ref<engine::AudioSource> myAudioSource;
    Ref<engine::AudioSource> fireAudioSource;
    const engine::AudioClip* emptySound = nullptr;
    const engine::AudioClip* fireSound = nullptr;
    const engine::AudioClip* readySound = nullptr;
    const engine::AudioClip* reloadSound = nullptr;
    int ammoToReload;
    int ammoToReloadStatic = 20;  // own
    float smoothdamping = 2;
    float recoil = 5;
    const engine::AnimationClip* fireAnim = nullptr;
    float fireAnimSpeed = 1.1f;
    const engine::AnimationClip* reloadAnim = nullptr;
    const engine::AnimationClip* readyAnim = nullptr;
    const engine::AnimationClip* hideAnim = nullptr;
    int ammo = 200;
    int currentammo = 20;
    Ref<engine::Camera> weaponcamera;
    Ref<engine::Entity> recoilCamera;
    float runXrotation = 20;
    float nextField = 0;        // own
    float weaponnextfield = 0;  // own
    Vec3 wantedrotation;        // own
    bool canaim = true;         // own
    bool canfire = true;        // own
    bool canreload = true;      // own
    bool retract = false;       // own
    bool isreloading = false;   // own
    Ref<engine::Entity> grenadethrower;
    Ref<engine::Entity> player;
    bool aijm = false;  // own

    void start() override;
    void update() override;
    void on_disable() override;

    void onstart();
    void doNormal() { onstart(); }
    void doRetract();
    void aim1();
    void aim2() {}
    void Fire() {}
    void granat();
    virtual void fire() = 0;
    virtual void reload() = 0;

    // The reload lock for `waitTime`, with the class's loading steps in between.
    virtual engine::Routine setreload(float waitTime) = 0;
    engine::Routine setThrowGrenade();

protected:
    explicit Launcher(int magazine) : ammoToReload(magazine) {}

    // ---- the shared runs of fields, in their declaration order --------------------------
    // normalposition to ammoToReloadStatic.
    template <class W>
    static void describe_head(engine::ClassBuilder<W>& b);
    // fireAnim to hideAnim.
    template <class W>
    static void describe_clips(engine::ClassBuilder<W>& b);
    // ammo and currentammo.
    template <class W>
    static void describe_rounds(engine::ClassBuilder<W>& b);
    // weaponcamera to grenadethrower.
    template <class W>
    static void describe_state(engine::ClassBuilder<W>& b);
    // player and aijm.
    template <class W>
    static void describe_player(engine::ClassBuilder<W>& b);
    template <class W>
    static void describe_handlers(engine::ClassBuilder<W>& b);

    // ---- what each launcher adds to the shared steps ------------------------------------
    // Appends the references only this class needs to the set-up check.
    virtual void need_own(engine::RequiredRefs& refs) = 0;
    // At the draw: writes the hit-scan firer's settings, for a launcher that has one.
    virtual void configure_firer() {}
    // At the draw, where the reference firearm shows its magazine model.
    virtual void show_load() {}
    // Per-frame step: the spread of the aiming state, for a launcher that has one.
    virtual void use_spread(bool aiming) {}

    // ---- steps the launchers' shots and reloads share -----------------------------------
    // A shot may go: the weapon is set up and active, none of its clips plays, and it holds a
    // round (a weapon never fires a round it does not hold).
    bool may_fire() const;
    void send_recoil();
    // Shot sound, shot animation, one round less, and the reload request of the emptying shot.
    void finish_shot();
    // The refusal test of a reload; a reserve of 0 has nothing to load, so no reload starts.
    bool may_reload() const;
    float reload_length() const { return clip_length(reloadAnim); }
    void play_reload();
    // The reference firearm's reload for a launcher loaded at once: the refusal test, the lock
    // for the reload clip's length, the reload sound and clip, and the rounds moved now.
    void reload_at_once();
    // Moves up to `ammoToReload` rounds from the reserve into the weapon; never more than the
    // reserve holds.
    void move_rounds();
    // Locks switching, climbing and aiming for a reload (isreloading set), or frees them.
    void lock_for_reload(bool locked);
    // The reload lock for `waitTime`, with the loaded model `load` shown again `shown_at` of
    // the way through (only when the weapon holds a round by then).
    engine::Routine reload_showing(Ref<engine::Entity> load, float shown_at, float waitTime);

private:
    bool check_setup();
    void sway(float dt);
    void aim_or_hip(float dt);
    void empty_or_reload();
};

template <class W>
void Launcher::describe_head(engine::ClassBuilder<W>& b) {
    b.field("normalposition", &W::normalposition)
        .field("aimposition", &W::aimposition)
        .field("retractPos", &W::retractPos)
        .field("aimFOV", &W::aimFOV)
        .field("normalFOV", &W::normalFOV)
        .field("weaponnormalFOV", &W::weaponnormalFOV)
        .field("weaponaimFOV", &W::weaponaimFOV)
        .field("speed", &W::speed)
        .field("myAudioSource", &W::myAudioSource)
        .field("fireAudioSource", &W::fireAudioSource)
        .field("emptySound", &W::emptySound)
        .field("fireSound", &W::fireSound)
        .field("readySound", &W::readySound)
        .field("reloadSound", &W::reloadSound)
        .field("ammoToReload", &W::ammoToReload)
        .range(1, max_rounds)
        .own("ammoToReloadStatic", &W::ammoToReloadStatic);
}

template <class W>
void Launcher::describe_clips(engine::ClassBuilder<W>& b) {
    b.field("fireAnim", &W::fireAnim)
        .field("fireAnimSpeed", &W::fireAnimSpeed)
        .range(0.05, 20)
        .field("reloadAnim", &W::reloadAnim)
        .field("readyAnim", &W::readyAnim)
        .field("hideAnim", &W::hideAnim);
}

template <class W>
void Launcher::describe_rounds(engine::ClassBuilder<W>& b) {
    b.field("ammo", &W::ammo)
        .range(0, max_rounds)
        .field("currentammo", &W::currentammo)
        .range(0, max_rounds);
}

template <class W>
void Launcher::describe_state(engine::ClassBuilder<W>& b) {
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

template <class W>
void Launcher::describe_player(engine::ClassBuilder<W>& b) {
    b.field("player", &W::player).own("aijm", &W::aijm);
}

template <class W>
void Launcher::describe_handlers(engine::ClassBuilder<W>& b) {
    b.handler("onstart", &W::onstart)
        .handler(game::message::draw, &W::doNormal)
        .handler(game::message::retract, &W::doRetract)
        .handler("aim1", &W::aim1)
        .handler("aim2", &W::aim2)
        .handler("Fire", &W::Fire)
        .handler("granat", &W::granat)
        .handler("reload", &W::reload);
}

}  // namespace weapons
