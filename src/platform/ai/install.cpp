// The AI package: one line per class.
#include "platform/ai/install.h"

#include <memory>

#include "platform/ai/ai_agent.h"
#include "platform/ai/projectile.h"
#include "platform/ai/stock_states.h"
#include "platform/ai/stock_triggers.h"

namespace engine::ai {

// Registers the agent and projectile components in the world's own registry, and the states and
// triggers in a separate AiClasses service that the list readers look them up in. The names are
// the "class" values of scene entries, so renaming one makes entries that use it fail to load.
// ai_classes throws without the service, so this has to run before an agent's lists are read.
void install(World& world) {
    ClassRegistry& registry = world.registry();
    registry.add<AIAgent>("AIAgent");
    registry.add<ProjectileMarker>("ProjectileMarker");
    registry.add<AIProjectile>("AIProjectile");

    auto classes = std::make_unique<AiClasses>();
    classes->add_state<IdleState>("Idle");
    classes->add_state<PatrolState>("Patrol");
    classes->add_state<SeekState>("Seek");
    classes->add_state<GotHitState>("GotHit");
    classes->add_state<DeadState>("Dead");
    classes->add_state<CallForHelpState>("CallForHelp");
    classes->add_state<ReloadState>("Reload");
    classes->add_state<ShootState>("Shoot");
    classes->add_trigger<WithinDistanceTrigger>("WithinDistance");
    classes->add_trigger<OutsideDistanceTrigger>("OutsideDistance");
    classes->add_trigger<HealthTrigger>("HealthAtOrBelow");
    classes->add_trigger<TimeInStateTrigger>("TimeInState");
    classes->add_trigger<TargetInSightTrigger>("TargetInSight");
    // Filled before this point because the move leaves classes null.
    world.add_system(std::move(classes));
}

}  // namespace engine::ai
