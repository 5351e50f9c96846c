// Installs the physics service into a world: colliders, bodies, the character controller and
// queries on Bullet, and the fixed-step simulation.
#pragma once

namespace engine {
class World;
}

namespace engine::physics {

void install(World& world);

}  // namespace engine::physics
