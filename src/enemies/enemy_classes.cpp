// The enemies subsystem's component classes, states and triggers, one line each.
#include "enemies/enemy_classes.h"

#include "enemies/alarm.h"
#include "enemies/astar_rich_ai_character_controller.h"
#include "enemies/attack_state.h"
#include "enemies/character_mover.h"
#include "enemies/counts_as_kill.h"
#include "enemies/distance_activation.h"
#include "enemies/creeper.h"
#include "enemies/example_attack_component.h"
#include "enemies/example_got_hit_component.h"
#include "enemies/healing_state.h"
#include "enemies/is_on_jammed_trigger.h"
#include "enemies/obtiznost.h"
#include "enemies/patrol_setup.h"
#include "enemies/player_stats.h"
#include "enemies/ranged_attack_component.h"
#include "enemies/shooter.h"
#include "platform/core/world.h"

namespace enemies {

// Ties names to C++ types, so that the enemies' components, AI states and trigger can be added by
// name. Components go into the registry passed in, while states and triggers go into the AI
// package found in a world, so the two functions are called separately. The string is the
// registered name, independent of the C++ type's own name.
void register_enemy_classes(engine::ClassRegistry& registry) {
    registry.add<PlayerStats>("PlayerStats");
    registry.add<ExampleGotHitComponent>("ExampleGotHitComponent");
    registry.add<ExampleAttackComponent>("ExampleAttackComponent");
    registry.add<Shooter>("Shooter");
    registry.add<CharacterMover>("CharacterMover");
    registry.add<Alarm>("Alarm");
    registry.add<AstarRichAICharacterController>("AstarRichAICharacterController");
    registry.add<SetPatrolPoints>("SetPatrolPoints");
    registry.add<CachePlayerTagsOnAwake>("CachePlayerTagsOnAwake");
    registry.add<RangedAttackComponent>("RangedAttackComponent");
    registry.add<CountsAsKill>("CountsAsKill");
    // This string and the next two repeat each class's class_label, so a change to one calls for
    // the same change to the other.
    registry.add<zapniObjekty>("zapniObjekty");
    registry.add<zapniObjekt>("zapniObjekt");
    registry.add<vypniPostavu>("vypniPostavu");
    registry.add<Obtiznost>("Obtiznost");
    registry.add<creeper>("creeper");
}

void install_ai_classes(engine::World& world) {
    // Looked up at the time of the call, so the package must already be in the world. Otherwise
    // nothing is added and nothing is logged.
    auto* classes = world.system<engine::ai::AiClasses>();
    if (!classes) return;
    classes->add_state<HealingState>("HealingState");
    classes->add_state<AttackState>("AttackState");
    classes->add_trigger<IsOnJammedTrigger>("IsOnJammedTrigger");
}

}  // namespace enemies
