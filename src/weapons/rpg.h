// RPG: the rocket launcher. Each shot hides the rocket model on the launcher and leaves a copy of
// the flying-rocket template at the launcher's mouth; the reload moves one rocket from the
// reserve at once and puts the model back 40 % of the way through.
#pragma once

#include "weapons/firearm.h"

namespace weapons {

class RPG : public Firearm<RPG> {
public:
    static constexpr const char* class_label = "RPG";
    static void describe(engine::ClassBuilder<RPG>& b);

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
    int ammoToReload = 1;
    int ammoToReloadStatic = 20;  // own
    float smoothdamping = 2;
    float recoil = 5;
    Ref<engine::Entity> rocket;
    Ref<engine::Entity> projectile;
    Ref<engine::Entity> projectilePos;
    Ref<engine::Entity> muzzle;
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

    void aim2() {}
    void fire();

    engine::Routine setreload(float waitTime);

private:
    friend Firearm;
    void need_own(engine::RequiredRefs& refs);
    // The rocket shows only while the launcher is loaded, also when it is drawn empty.
    void show_load();
    // A reserve of 0 has nothing to load, so no reload starts.
    bool may_reload() { return Firearm::may_reload() && ammo > 0; }
};

}  // namespace weapons
