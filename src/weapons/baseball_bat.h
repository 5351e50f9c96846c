// baseballbat: a club with one grip. Each stroke plays a random stroke animation and, 0.3 s
// later, strikes through the hit-scan firer's melee ray. After a grenade throw the "Jump" button
// strikes again only once the bat has been drawn anew; the touch button always strikes.
#pragma once

#include "weapons/melee_common.h"

namespace weapons {

class baseballbat : public MeleeWeapon {
public:
    static constexpr const char* class_label = "baseballbat";
    static void describe(engine::ClassBuilder<baseballbat>& b);

    // Fields in declaration order; own ones are the weapon's state.
    Vec3 normalposition;
    float speed = 2;
    Ref<engine::Entity> player;
    Ref<engine::Entity> weaponRoot;
    bool twohanded = false;
    Ref<engine::AudioSource> myAudioSource;
    Ref<engine::AudioSource> fireAudioSource;
    SoundList fireSounds;
    const engine::AudioClip* readySound = nullptr;
    ClipList fireAnimsA;
    float fireAnimSpeed = 1.1f;
    float inaccuracy = 0.02f;
    float force = 500;
    float damage = 50;
    float range = 2;
    const engine::AnimationClip* readyAnim = nullptr;
    const engine::AnimationClip* hideAnim = nullptr;
    Vec3 retractPos;
    bool retract = false;  // own
    bool canfire = true;   // own
    Ref<engine::Entity> rayfirer;
    Ref<engine::Entity> grenadethrower;
    float runXrotation = 20;
    Vec3 wantedrotation;  // own

    void start() override;
    void update() override;

    void onstart();
    void doNormal();
    void doRetract();
    void granat();
    void fire();

    engine::Routine firedelayed(float waitTime);
    engine::Routine setThrowGrenade();

private:
    bool check_setup();
};

}  // namespace weapons
