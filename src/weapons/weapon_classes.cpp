// The weapons subsystem's component classes, one line each.
#include "weapons/weapon_classes.h"

#include "weapons/baseball_bat.h"
#include "weapons/chainsaw.h"
#include "weapons/crossbow.h"
#include "weapons/generic_shooter.h"
#include "weapons/knife.h"
#include "weapons/machinegun.h"
#include "weapons/minigun.h"
#include "weapons/pulser.h"
#include "weapons/revolver.h"
#include "weapons/rpg.h"
#include "weapons/shotgun.h"
#include "weapons/slugger.h"
#include "weapons/sniper.h"
#include "weapons/thumper.h"

namespace weapons {

// Enters each weapon class in the registry passed in, under a text name. add() takes the class as
// a template argument, so a new weapon needs its header included above as well as a line here.
void register_weapon_classes(engine::ClassRegistry& registry) {
    // The names follow the spelling of the classes, capitals included, as in "RPG" beside
    // "crossbow"; for slugger, sniper and Thumper they also equal class_label.
    registry.add<genericShooter>("genericShooter");
    registry.add<RPG>("RPG");
    registry.add<crossbow>("crossbow");
    registry.add<Thumper>("Thumper");
    registry.add<knife>("knife");
    registry.add<baseballbat>("baseballbat");
    registry.add<chainsaw>("chainsaw");
    registry.add<shotgun>("shotgun");
    registry.add<sniper>("sniper");
    registry.add<revolver>("revolver");
    registry.add<machinegun>("machinegun");
    registry.add<minigun>("minigun");
    registry.add<pulser>("pulser");
    registry.add<slugger>("slugger");
}

}  // namespace weapons
