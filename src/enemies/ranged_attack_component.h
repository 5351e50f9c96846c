// RangedAttackComponent: receives each blow of a shooting monster's attack state and fires a copy
// of its shot template from the launch point at the target. The shot (the AI package's
// projectile) carries the blow's damage to the first collider it meets and harms only objects
// bearing the target's tag; its shooter's own colliders never stop it.
#pragma once

#include "platform/ai/ai_state.h"

namespace enemies {

class RangedAttackComponent : public engine::Component {
public:
    static constexpr const char* class_label = "RangedAttackComponent";
    static void describe(engine::ClassBuilder<RangedAttackComponent>& b);

    engine::Ref<engine::Entity> projectileTemplate;
    engine::Ref<engine::Entity> launchPoint;
    // Shots go for this far above the target's feet: the player's chest.
    float aimHeight = 1.2f;

    void start() override;
    void RangedAttack(engine::ai::AttackData attackData);

private:
    void NoAttack();
    bool ready_ = false;
};

}  // namespace enemies
