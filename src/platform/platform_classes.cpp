// Registration of the engine layer's component classes and its services, one line each.
#include "platform/platform_classes.h"

#include "platform/frontend_classes.h"
#include "platform/fp_kit_grenade.h"
#include "platform/fp_kit_hitscan_firer.h"
#include "platform/fp_kit_headbob.h"
#include "platform/fp_kit_ladder.h"
#include "platform/physics_system.h"
#include "platform/presentation.h"
#include "platform/world.h"

namespace engine {

// Fills the class registry with the engine layer's components and gives a world its services.
// Presentation, physics and frontend classes come from their own register functions, while the
// rest are added here under the names given.
void register_platform_classes(ClassRegistry& registry) {
    register_presentation_classes(registry);
    register_physics_classes(registry);
    registry.add<Ladder>("Ladder");
    registry.add<HeadBob>("HeadBob");
    registry.add<HitscanFirer>("HitscanFirer");
    registry.add<Grenade>("Grenade");
    registry.add<TimedRemoval>("TimedRemoval");
    register_frontend_classes(registry);
}

// Rigidbody::on_enable looks up the physics service, so this must run before any body is enabled.
void install_platform_systems(World& world) {
    world.add_system(std::make_unique<PhysicsSystem>(world));
    install_frontend_systems(world);
}

}  // namespace engine
