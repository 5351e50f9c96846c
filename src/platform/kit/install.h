// Installs the first-person weapon kit into a world: ladder, head bob, hit-scan firer, grenade,
// timed removal, the melee damage trigger, the projectiles and the flame thrower.
#pragma once

namespace engine {
class World;
}

namespace engine::kit {

void install(World& world);

}  // namespace engine::kit
