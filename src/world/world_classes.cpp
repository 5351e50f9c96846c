// The world subsystem's component classes, one line each.
#include "world/world_classes.h"

#include "world/ball.h"
#include "world/destrukce_domu.h"
#include "world/emission_change.h"
#include "world/explosions.h"
#include "world/exploze_auta.h"
#include "world/random_sound.h"
#include "world/screenshots.h"
#include "world/time_destroy.h"

namespace world {

// Adds the component classes to the caller's registry, each under a string equal to its C++ type
// name. The strings are written out separately, so renaming a class does not change its entry.
// Loader has only static functions and is not registered.
void register_world_classes(engine::ClassRegistry& registry) {
    registry.add<explosionForce>("explosionForce");
    registry.add<ExplosionDamage>("ExplosionDamage");
    registry.add<explozeAuta>("explozeAuta");
    registry.add<Destrukce_domu>("Destrukce_domu");
    registry.add<EmissionChange>("EmissionChange");
    registry.add<RandomSound>("RandomSound");
    registry.add<Time_destroy>("Time_destroy");
    registry.add<screenshots>("screenshots");
    registry.add<Ball>("Ball");
}

}  // namespace world
