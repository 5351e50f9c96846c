// minigun: a rotary gun. Its barrels spin up while it is aimed or its trigger has been pulled,
// a looping motor sound follows the spin in pitch, and it shoots through the hit-scan firer only
// while the spin is at least 500.
#pragma once

#include "weapons/magazine_weapon.h"

namespace weapons {

class minigun : public MagazineWeapon<minigun> {
public:
    static constexpr const char* class_label = "minigun";
    static void describe(engine::ClassBuilder<minigun>& b);

    // The spin at and above which the gun shoots, and below which the motor is silent.
    static constexpr float firing_spin = 500;
    static constexpr float motor_spin = 0.35f;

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
    Ref<engine::AudioSource> servoAudioSource;
    const engine::AudioClip* emptySound = nullptr;
    const engine::AudioClip* fireSound = nullptr;
    const engine::AudioClip* servosound = nullptr;
    const engine::AudioClip* readySound = nullptr;
    const engine::AudioClip* reloadSound = nullptr;
    Ref<engine::Entity> barrels;
    // Rotation axis and rate of the barrels, degrees per second per unit of spin.
    Vec3 barrelrotatedirection;
    float barrelsrotatespeed = 0;  // own: spin target
    float wantedspeed = 0;         // own: current spin
    float wantedpitch = 0;         // own: current motor pitch
    float pitchspeed = 0;          // own: motor pitch target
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
    float nextshot = 0;         // own, not used
    float shotinterval = 0.2f;  // not used
    Ref<engine::Camera> weaponcamera;
    Ref<engine::Entity> recoilCamera;
    float runXrotation = 20;
    float nextField = 0;        // own
    float weaponnextfield = 0;  // own
    Vec3 wantedrotation;        // own
    bool canaim = true;         // own
    bool canfire = false;       // own: no shot before the first spin-up
    bool canreload = true;      // own
    bool retract = false;       // own
    bool isreloading = false;   // own
    Ref<engine::Entity> grenadethrower;
    Ref<engine::Entity> rayfirer;
    Ref<engine::Entity> player;
    bool aijm = false;  // own

    void update() override;

    void onstart();
    void fire();
    void reload();

    engine::Routine ejectshell(float waitTime);

private:
    bool check_setup();
    // The spin and the motor pitch eased toward their targets; the barrels turned by the spin.
    void spin(float dt);
    // The sway, with the motor and the permission to shoot following the spin.
    void sway(float dt);
    // Holding a trigger spins the barrels up and shoots once they are fast enough.
    void trigger();
};

}  // namespace weapons
