// The physics service: its classes and the fixed-step simulation.
#include "platform/physics/install.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace engine::physics {

void install(World& world) {
    register_physics_classes(world.registry());
    world.add_system(std::make_unique<PhysicsSystem>(world));
}

}  // namespace engine::physics
