// sniper: the bolt-action rifle. Each shot but the last is followed by a bolt stroke that
// throws out the case; the magazine reload moves every round at its start and ends with a bolt
// stroke.
#pragma once

#include "weapons/firearm_steps.h"

namespace weapons {

class sniper : public FirearmSteps<sniper> {
public:
    static constexpr const char* class_label = "sniper";
    static void describe(engine::ClassBuilder<sniper>& b);

    // Fields in declaration order; own ones are the weapon's state.
    Vec3 normalposition;
    Vec3 aimposition;
    Vec3 retractPos;
    float aimFOV = 45;
    float normalFOV = 65;
    float weaponnormalFOV = 32;
    float weaponaimFOV = 20;
    float speed = 0;  // set by the scene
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
    const engine::AnimationClip* ejectshellAnim = nullptr;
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

    void onstart();
    void aim2() {}
    void fire();
    void reload();

    engine::Routine setfire();
    engine::Routine setreload();
    engine::Routine deactivateShell(float waitTime);
    engine::Routine ejectshell(float waitTime);
    engine::Routine flashthemuzzle() { return flash(muzzle); }
    engine::Routine setThrowGrenade() { return throw_grenade(grenadethrower, retract, &canaim); }

private:
    bool check_setup();
};

}  // namespace weapons
