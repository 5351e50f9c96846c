// ExampleAttackComponent's melee and ranged blows.
#include "enemies/example_attack_component.h"

#include <cstdio>

#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"
#include "player/messages.h"

namespace enemies {

// Carries out the blows that arrive as AttackData. A melee blow sends its damage straight to the
// target and holds a stored flag at 1 for two seconds, while a ranged blow hands the same data to
// a launched copy of the template. The flag lives in the world's preferences, so all monsters with
// this component share it. NoAttack is a handler because the reset is scheduled by name.
void ExampleAttackComponent::describe(engine::ClassBuilder<ExampleAttackComponent>& b) {
    b.field("projectileTemplate", &ExampleAttackComponent::projectileTemplate)
        .field("launchPointWeapon", &ExampleAttackComponent::launchPointWeapon)
        .handler("MeleeAttack", &ExampleAttackComponent::MeleeAttack)
        .handler("RangedAttack", &ExampleAttackComponent::RangedAttack)
        .handler("NoAttack", &ExampleAttackComponent::NoAttack);
}

void ExampleAttackComponent::MeleeAttack(engine::ai::AttackData attackData) {
    engine::World& w = world();
    w.log().info("Melee attack");
    // Blows at 0 and 1.5 seconds keep the flag up until 3.5; without this the first reset would
    // lower it at 2.
    cancel_calls("NoAttack");
    w.prefs().set_int(game::pref::attack_flag, 1);
    // The flag is raised even for a blow without a target; only the damage is skipped.
    if (engine::Entity* target = attackData.target.get())
        target->send_message(game::message::damage, attackData.damage, engine::Require::yes);
    call_later("NoAttack", 2.0f);
}

void ExampleAttackComponent::NoAttack() { world().prefs().set_int(game::pref::attack_flag, 0); }

// The name in the message is empty when the agent is gone or has no parent.
void warn_no_target(engine::World& world, const engine::ai::AttackData& attackData) {
    engine::ai::AIAgent* agent = attackData.agent.get();
    engine::Entity* parent = agent ? agent->entity().parent() : nullptr;
    world.log().warning(
        "attackData.target is null, you may want to have a NoPlayerInSight trigger on the AI '" +
        (parent ? parent->name() : std::string()) + "'");
}

void ExampleAttackComponent::RangedAttack(engine::ai::AttackData attackData) {
    engine::World& w = world();
    engine::Entity* target = attackData.target.get();
    if (!target) {
        warn_no_target(w, attackData);
        return;
    }
    engine::Entity* launch = launchPointWeapon.get();
    engine::Entity* shot_template = projectileTemplate.get();
    if (!launch || !shot_template) return;
    // Must come before the copy, which takes over the launch point's rotation.
    launch->look_at(target->position());
    engine::Entity* shot = w.copy_object(*shot_template, launch->position(), launch->rotation());
    if (auto* flight = shot->find_component<engine::ai::AIProjectile>()) flight->launch(attackData);
    char damage[32];
    // Writes 10 as "10" and 2.5 as "2.5", where std::to_string would add zeros.
    std::snprintf(damage, sizeof damage, "%g", static_cast<double>(attackData.damage));
    engine::ai::AIState* state = attackData.state.get();
    w.log().info("Attacked target '" + target->name() + "' with attack state named '" +
                 (state ? state->name : std::string()) + "' with damage " + damage);
}

}  // namespace enemies
