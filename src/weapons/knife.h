// knife: a close-combat weapon with two grips. Each stroke plays a random stroke animation of the
// grip in hand and, 0.3 s later, strikes through the hit-scan firer's melee ray. The knife is
// always drawn in grip A; the aim control changes once to grip B for the rest of the draw.
#pragma once

#include "weapons/melee_common.h"

namespace weapons {

class knife : public MeleeWeapon {
public:
    static constexpr const char* class_label = "knife";
    static void describe(engine::ClassBuilder<knife>& b);

    // Fields in declaration order; own ones are the weapon's state.
    Vec3 normalposition;
    float speed = 2;
    Ref<engine::Entity> player;
    Ref<engine::AudioSource> myAudioSource;
    Ref<engine::AudioSource> fireAudioSource;
    SoundList fireSounds;
    const engine::AudioClip* readySound = nullptr;
    ClipList fireAnimsA;
    ClipList fireAnimsB;
    const engine::AnimationClip* hideA = nullptr;
    const engine::AnimationClip* hideB = nullptr;
    const engine::AnimationClip* readytoA = nullptr;
    const engine::AnimationClip* readytoB = nullptr;
    const engine::AnimationClip* switchA = nullptr;
    const engine::AnimationClip* switchB = nullptr;
    bool isA = true;  // own
    float fireAnimSpeed = 1.1f;
    float inaccuracy = 0.02f;
    float force = 500;
    float damage = 1000;
    float range = 2;
    Vec3 retractPos;
    bool retract = false;  // own
    Ref<engine::Entity> rayfirer;
    Ref<engine::Entity> grenadethrower;

    void start() override;
    void update() override;

    void onstart();
    void doNormal();
    void doRetract();
    void granat();
    void doswitch();
    void fire();

    engine::Routine firedelayed(float waitTime);
    engine::Routine setThrowGrenade();

private:
    bool check_setup();
};

}  // namespace weapons
