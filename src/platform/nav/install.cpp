// The navigation service: its classes and its system.
#include "platform/nav/install.h"

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace engine::nav {

void install(World& world) {
    world.registry().add<NavAgent>(NavAgent::class_label);
    world.registry().add<NavMeshSettings>(NavMeshSettings::class_label);
    world.add_system(std::make_unique<NavSystem>(world));
}

}  // namespace engine::nav
