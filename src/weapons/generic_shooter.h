// genericShooter: the reference firearm. It draws and puts away the first-person weapon, moves the
// model between hip, aim and lowered positions, zooms both cameras, fires through the kit's
// hit-scan firer, counts rounds, reloads, ejects cases, flashes the muzzle and lowers the weapon
// while a grenade is thrown.
#pragma once

#include "weapons/hand_weapon.h"

namespace weapons {

class genericShooter : public HandWeapon {
public:
    static constexpr const char* class_label = "genericShooter";
    static void describe(engine::ClassBuilder<genericShooter>& b);

    // Fields in declaration order; own ones are the weapon's state.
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
    int ammoToReload = 20;
    int ammoToReloadStatic = 20;  // own
    int projectilecount = 1;
    float inaccuracy = 0.02f;
    float spreadNormal = 0.08f;
    float spreadAim = 0.02f;
    float force = 500;
    float damage = 50;
    float range = 100;
    float smoothdamping = 2;
    float recoil = 5;
    const engine::AnimationClip* fireAnim = nullptr;
    float fireAnimSpeed = 1.1f;
    const engine::AnimationClip* reloadAnim = nullptr;
    const engine::AnimationClip* readyAnim = nullptr;
    const engine::AnimationClip* hideAnim = nullptr;
    Ref<engine::Entity> shell;
    Ref<engine::Entity> shellPos;
    float shellejectdelay = 0;
    int ammo = 200;
    int currentammo = 20;
    Ref<engine::Entity> muzzle;
    Ref<engine::Entity> clipShell;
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
    Ref<engine::Entity> rayfirer;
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
    void fire();
    void reload();

    engine::Routine setreload(float waitTime);
    engine::Routine deactivateShell(float waitTime);
    engine::Routine ejectshell(float waitTime);
    engine::Routine flashthemuzzle();
    engine::Routine setThrowGrenade();

private:
    // What the weapon cannot work without; the first time it is drawn without one of them it logs
    // which and stays unusable rather than fail later.
    bool check_setup();
    void write_firer_settings();
    void sway(float dt);
    void aim_or_hip(float dt);
    void empty_or_reload();
};

}  // namespace weapons
