// slugger: launches a copy of its projectile template with every shot and ejects a case with
// it; the projectile flies and does its damage by itself.
#pragma once

#include "weapons/magazine_weapon.h"

namespace weapons {

class slugger : public MagazineWeapon<slugger> {
public:
    static constexpr const char* class_label = "slugger";
    static void describe(engine::ClassBuilder<slugger>& b);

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
    Ref<engine::Entity> projectile;
    Ref<engine::Entity> projectilePos;
    int ammoToReload = 20;
    int ammoToReloadStatic = 20;  // own
    Ref<engine::Entity> shell;
    Ref<engine::Entity> shellPos;
    Ref<engine::Entity> clipShell;
    float shellejectdelay = 0;
    float smoothdamping = 2;
    float recoil = 5;
    const engine::AnimationClip* fireAnim = nullptr;
    float fireAnimSpeed = 1.1f;
    const engine::AnimationClip* reloadAnim = nullptr;
    const engine::AnimationClip* readyAnim = nullptr;
    const engine::AnimationClip* hideAnim = nullptr;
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
    Ref<engine::Entity> player;
    bool aijm = false;  // own

    void update() override;

    void onstart();
    void fire();
    void reload();

    engine::Routine deactivateShell(float waitTime);
    engine::Routine ejectshell(float waitTime);

private:
    bool check_setup();
};

}  // namespace weapons
