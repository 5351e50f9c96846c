// The world subsystem's component classes, one line each.
#include "world/world_classes.h"

#include "world/destrukce_domu.h"
#include "world/explosions.h"
#include "world/exploze_auta.h"

namespace world {

void register_world_classes(engine::ClassRegistry& registry) {
    registry.add<explosionForce>("explosionForce");
    registry.add<ExplosionDamage>("ExplosionDamage");
    registry.add<explozeAuta>("explozeAuta");
    registry.add<Destrukce_domu>("Destrukce_domu");
}

}  // namespace world
