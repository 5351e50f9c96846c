// RangedAttackComponent's shots.
#include "enemies/ranged_attack_component.h"

#include <cstdio>

#include "enemies/example_attack_component.h"
#include "menus/pref_keys.h"
#include "platform/ai/ai_agent.h"
#include "platform/ai/projectile.h"
#include "platform/core/world.h"

namespace enemies {

// Turns attack messages into projectiles. start checks once that the template, its projectile
// component and the launch point exist and then sets ready_, without which RangedAttack does not
// shoot. A shot turns the launch point to the target, copies the template there and hands the copy
// the attack data. It also raises the attack flag in the preferences, which a delayed NoAttack
// lowers.
void RangedAttackComponent::describe(engine::ClassBuilder<RangedAttackComponent>& b) {
    b.field("projectileTemplate", &RangedAttackComponent::projectileTemplate)
        .field("launchPoint", &RangedAttackComponent::launchPoint)
        .field("aimHeight", &RangedAttackComponent::aimHeight)
        .range(-10, 10)
        .handler("RangedAttack", &RangedAttackComponent::RangedAttack)
        .handler("NoAttack", &RangedAttackComponent::NoAttack);
}

void RangedAttackComponent::start() {
    engine::Entity* shot = projectileTemplate.get();
    // The order matters: the component is looked up only once the template is known to exist, and
    // the first thing missing is the one named in the error.
    const char* missing = !shot ? "projectileTemplate"
                          : !shot->find_component<engine::ai::AIProjectile>()
                              ? "an AIProjectile on projectileTemplate"
                          : !launchPoint ? "launchPoint"
                                         : nullptr;
    if (missing) {
        world().log().error("RangedAttackComponent on \"" + entity().path() + "\": no " + missing +
                            "; it does not shoot");
        return;
    }
    ready_ = true;
}

void RangedAttackComponent::RangedAttack(engine::ai::AttackData attackData) {
    engine::World& w = world();
    engine::Entity* target = attackData.target.get();
    if (!target) {
        warn_no_target(w, attackData);
        return;
    }
    if (!ready_) return;
    // Under fire the player does not regenerate, as under blows.
    cancel_calls("NoAttack");
    w.prefs().set_int(game::pref::attack_flag, 1);
    // Counts from the latest shot, since the earlier call was cancelled: shots at 0 s and 1.5 s
    // lower the flag at 3.5 s, not at 2 s.
    call_later("NoAttack", 2.0f);
    engine::Entity* launch = launchPoint.get();
    launch->look_at(target->position() + engine::Vec3{0, aimHeight, 0});
    // The copy takes the launch point's rotation, so the turn towards the target has to come
    // first.
    engine::Entity* shot =
        w.copy_object(*projectileTemplate.get(), launch->position(), launch->rotation());
    shot->find_component<engine::ai::AIProjectile>()->launch(attackData);
    char damage[32];
    std::snprintf(damage, sizeof damage, "%g", static_cast<double>(attackData.damage));
    engine::ai::AIState* state = attackData.state.get();
    w.log().info("Attacked target '" + target->name() + "' with attack state named '" +
                 (state ? state->name : std::string()) + "' with damage " + damage);
}

void RangedAttackComponent::NoAttack() { world().prefs().set_int(game::pref::attack_flag, 0); }

}  // namespace enemies
