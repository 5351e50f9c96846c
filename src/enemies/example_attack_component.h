// ExampleAttackComponent: receives each blow of the monster's attack state. A melee blow raises
// the stored flag "utok" (which holds the player's regeneration off) and hits the target; a
// ranged blow launches a copy of the projectile template at it.
#pragma once

#include "platform/ai/ai_state.h"

namespace enemies {

class ExampleAttackComponent : public engine::Component {
public:
    static constexpr const char* class_label = "ExampleAttackComponent";
    static void describe(engine::ClassBuilder<ExampleAttackComponent>& b);

    engine::Ref<engine::Entity> projectileTemplate;
    engine::Ref<engine::Entity> launchPointWeapon;

    void MeleeAttack(engine::ai::AttackData attackData);
    void RangedAttack(engine::ai::AttackData attackData);

private:
    void NoAttack();
};

// The warning of a ranged blow that has no target, naming the shooter's parent.
void warn_no_target(engine::World& world, const engine::ai::AttackData& attackData);

}  // namespace enemies
