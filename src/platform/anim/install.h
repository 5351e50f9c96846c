// Installs the animation service into a world: the clip player and the state machine.
#pragma once

namespace engine {
class World;
}

namespace engine::anim {

void install(World& world);

}  // namespace engine::anim
