// The weapons subsystem's component classes, one line each.
#include "weapons/weapon_classes.h"

#include "weapons/generic_shooter.h"

namespace weapons {

void register_weapon_classes(engine::ClassRegistry& registry) {
    registry.add<genericShooter>("genericShooter");
}

}  // namespace weapons
