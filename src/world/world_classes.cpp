// The world subsystem's component classes, one line each.
#include "world/world_classes.h"

#include "world/explosions.h"
#include "world/exploze_auta.h"

namespace world {

void register_world_classes(engine::ClassRegistry& registry) {
    registry.add<explosionForce>("explosionForce");
    registry.add<ExplosionDamage>("ExplosionDamage");
    registry.add<explozeAuta>("explozeAuta");
}

}  // namespace world
