// revolver: the six-shot revolver. Its reload opens the cylinder, throws out the spent cases in
// one go and loads one cartridge at a time; the cartridges in the cylinder show how many the
// reload has put in.
#pragma once

#include "weapons/firearm_steps.h"

namespace weapons {

class revolver : public FirearmSteps<revolver> {
public:
    static constexpr const char* class_label = "revolver";
    static void describe(engine::ClassBuilder<revolver>& b);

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
    int ammoToReload = 6;
    int ammoToReloadStatic = 6;  // own
    const engine::AudioClip* emptySound = nullptr;
    const engine::AudioClip* fireSound = nullptr;
    const engine::AudioClip* toreloadSound = nullptr;
    const engine::AudioClip* readySound = nullptr;
    const engine::AudioClip* reloadonceSound = nullptr;
    const engine::AudioClip* reloadlastSound = nullptr;
    int projectilecount = 1;
    Ref<engine::Entity> bullet1;
    Ref<engine::Entity> bullet2;
    Ref<engine::Entity> bullet3;
    Ref<engine::Entity> bullet4;
    Ref<engine::Entity> bullet5;
    Ref<engine::Entity> bullet6;
    int bulletactivator = 6;  // own
    float inaccuracy = 0.02f;
    float spreadNormal = 0.08f;
    float spreadAim = 0.02f;
    float force = 500;
    float damage = 50;
    float range = 100;
    float smoothdamping = 2;
    float recoil = 10;
    const engine::AnimationClip* fireAnim = nullptr;
    float fireAnimSpeed = 1.1f;
    const engine::AnimationClip* toreloadAnim = nullptr;
    const engine::AnimationClip* reloadonceAnim = nullptr;
    const engine::AnimationClip* reloadlastAnim = nullptr;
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

    void onstart();
    void fire();
    void reload();

    engine::Routine setreload();
    engine::Routine ejectshell(float waitTime);
    engine::Routine flashthemuzzle() { return flash(muzzle); }
    engine::Routine setThrowGrenade() { return throw_grenade(grenadethrower, retract, &canaim); }

    // The cylinder display of the per-frame step: the first `bulletactivator` cartridges show.
    void show_rounds();

private:
    bool check_setup();
};

}  // namespace weapons
