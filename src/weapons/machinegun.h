// machinegun: a belt-fed machine gun. It fires through the hit-scan firer like the reference
// firearm; the first eight rounds of its belt are cartridges on the model that disappear one by
// one, and a reload brings them back 35 % of the way through its animation.
#pragma once

#include "weapons/magazine_weapon.h"

namespace weapons {

class machinegun : public MagazineWeapon<machinegun> {
public:
    static constexpr const char* class_label = "machinegun";
    static void describe(engine::ClassBuilder<machinegun>& b);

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
    // The belt's visible cartridges; bullet1 is the last to go.
    Ref<engine::Entity> bullet1;
    Ref<engine::Entity> bullet2;
    Ref<engine::Entity> bullet3;
    Ref<engine::Entity> bullet4;
    Ref<engine::Entity> bullet5;
    Ref<engine::Entity> bullet6;
    Ref<engine::Entity> bullet7;
    Ref<engine::Entity> bullet8;
    Ref<engine::Entity> nextbullet;  // own: hidden at the next shot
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

    void update() override;

    void onstart();
    void fire();
    void reload();

    engine::Routine setammo(float waitTime);
    engine::Routine ejectshell(float waitTime);

private:
    bool check_setup();
    // The belt's cartridges follow the rounds in the weapon.
    void show_belt();
    Ref<engine::Entity>& belt(int n);
};

}  // namespace weapons
