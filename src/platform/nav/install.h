// Installs the navigation service into a world: the agent and mesh-settings classes, and the
// system that builds each scene's mesh and moves the agents.
#pragma once

namespace engine {
class World;
}

namespace engine::nav {

void install(World& world);

}  // namespace engine::nav
