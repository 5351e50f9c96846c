// Installs the resource service into a world: lookups in the resource folders by name.
#pragma once

namespace engine {
class World;
}

namespace engine::resources {

void install(World& world);

}  // namespace engine::resources
