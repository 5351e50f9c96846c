// The weapons subsystem's component classes, one line each.
#include "weapons/weapon_classes.h"

#include "weapons/generic_shooter.h"
#include "weapons/machinegun.h"
#include "weapons/minigun.h"
#include "weapons/pulser.h"
#include "weapons/slugger.h"

namespace weapons {

void register_weapon_classes(engine::ClassRegistry& registry) {
    registry.add<genericShooter>("genericShooter");
    registry.add<machinegun>("machinegun");
    registry.add<minigun>("minigun");
    registry.add<pulser>("pulser");
    registry.add<slugger>("slugger");
}

}  // namespace weapons
