// Installs the tween service into a world.
#pragma once

namespace engine {
class World;
}

namespace engine::tween {

void install(World& world);

}  // namespace engine::tween
