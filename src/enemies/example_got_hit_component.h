// ExampleGotHitComponent: turns "Damage" into hits on the monster's agent, reports the monster's
// death once to the player's kill count and switches the dead body's colliders off.
#pragma once

#include "platform/ai/ai_agent.h"
#include "platform/anim/animation.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"

namespace enemies {

class ExampleGotHitComponent : public engine::Component {
public:
    static constexpr const char* class_label = "ExampleGotHitComponent";
    static void describe(engine::ClassBuilder<ExampleGotHitComponent>& b);

    float projectileDamage = 10;
    engine::Ref<engine::ai::AIAgent> fsm;
    bool dead = false;
    engine::Ref<player::playercontroller> control;
    engine::Ref<engine::BoxCollider> kollider;
    engine::Ref<engine::Animation> anim;

    void awake() override;
    void start() override;
    void on_trigger_enter(engine::Collider& other) override;

    void Damage(float dmg);
    void OnStartDefending() {}
    void OnStopDefending() {}

private:
    void deadCheck();
    void death_test();
};

}  // namespace enemies
