// How a kit weapon (the flame thrower) meets the player who holds it, without knowing the game's
// player classes: the game installs one WeaponHost as an engine system, and the weapon reports
// its ammunition for the HUD, locks switching and climbing while it reloads, and asks whether the
// player runs, each time naming the player object it was given.
#pragma once

#include "platform/core/world.h"

namespace engine::kit {

class WeaponHost : public EngineSystem {
public:
    // The rounds the HUD shows: in the weapon and in reserve.
    virtual void show_ammo(Entity* player, int in_weapon, int in_reserve) = 0;
    // While locked the player can neither switch weapons nor climb.
    virtual void lock_for_reload(Entity* player, bool locked) = 0;
    virtual bool running(Entity* player) = 0;
};

// The world's host; null until the game installs one.
inline WeaponHost* weapon_host(const World& world) { return world.system<WeaponHost>(); }

}  // namespace engine::kit
