// crossbow: as the rocket launcher with an arrow and no muzzle flash. Each shot hides the arrow
// on the crossbow and leaves a copy of the flying-arrow template at its tip; the reload moves one
// arrow from the reserve at once and puts the arrow model back 60 % of the way through.
#pragma once

#include "weapons/firearm.h"

namespace weapons {

class crossbow : public Firearm<crossbow> {
public:
    static constexpr const char* class_label = "crossbow";
    static void describe(engine::ClassBuilder<crossbow>& b);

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
    Ref<engine::Entity> arrow;
    Ref<engine::Entity> projectile;
    Ref<engine::Entity> projectilePos;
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
    // The arrow shows only while the crossbow is loaded, also when it is drawn empty.
    void show_load();
    // A reserve of 0 has nothing to load, so no reload starts.
    bool may_reload() { return Firearm::may_reload() && ammo > 0; }
};

}  // namespace weapons
