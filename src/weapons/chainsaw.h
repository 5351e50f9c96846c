// chainsaw: cuts for as long as the trigger is held, through the kit's melee damage trigger on
// its blade, with the engine sound looping and the chain texture running; otherwise it idles.
// Drawing and putting it away hold both until their animations end.
#pragma once

#include "weapons/melee_common.h"

namespace engine {
class MeleeDamageTrigger;
class MeshRenderer;
}  // namespace engine

namespace weapons {

class chainsaw : public MeleeWeapon {
public:
    static constexpr const char* class_label = "chainsaw";
    static void describe(engine::ClassBuilder<chainsaw>& b);

    // The blade material's property that scrolls the chain texture: 1 while cutting, 0 idle.
    static constexpr const char* panning_property = "_panning";

    // Fields in declaration order; own ones are the weapon's state.
    Ref<engine::Entity> bladecollider;
    Vec3 normalposition;
    Vec3 retractPos;
    float speed = 1;
    Ref<engine::Entity> player;
    Ref<engine::AudioSource> myAudioSource;
    Ref<engine::Entity> blade;
    Ref<engine::AudioSource> fireAudioSource;
    const engine::AudioClip* fireSound = nullptr;
    const engine::AudioClip* readySound = nullptr;
    float smoothdamping = 2;
    const engine::AnimationClip* fireAnim = nullptr;
    float fireAnimSpeed = 1;
    const engine::AnimationClip* idleAnim = nullptr;
    float idleAnimSpeed = 0.2f;
    const engine::AnimationClip* readyAnim = nullptr;
    const engine::AnimationClip* hideAnim = nullptr;
    Ref<engine::Camera> weaponcamera;
    bool retract = false;  // own
    bool canfire = true;   // own
    Ref<engine::Entity> grenadethrower;
    bool rezani = false;  // own

    void start() override;
    void update() override;

    void onstart();
    void doNormal() { onstart(); }
    void doRetract();
    void granat();
    void fire();
    void fire2();

    engine::Routine setThrowGrenade();

private:
    bool check_setup();
    engine::MeleeDamageTrigger* cutter() const;
    engine::MeshRenderer* blade_renderer() const;
    void set_cutting(bool on);
    void cut();
    void idle();
};

}  // namespace weapons
