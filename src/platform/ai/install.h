// Installs the AI state-machine package into a world: the agent, the projectiles, and the
// registry of state and trigger classes with the stock ones.
#pragma once

namespace engine {
class World;
}

namespace engine::ai {

void install(World& world);

}  // namespace engine::ai
