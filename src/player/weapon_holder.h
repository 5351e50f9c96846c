// WeaponHolder: how a hand-held weapon meets the player it is held by. The weapon reports its
// rounds for the HUD's ammunition line, locks weapon switching and ladder climbing while it
// reloads, and asks whether the player is running; it never touches the player's fields itself.
#pragma once

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace engine {
class World;
}

namespace player {

class playercontroller;
class weaponselector;

class WeaponHolder {
public:
    // The holder on `player`: its playercontroller and weaponselector, looked up now.
    explicit WeaponHolder(const engine::Entity* player);

    // Both halves are there; without them a weapon has nowhere to report to.
    bool complete() const { return controller_ && selector_; }

    // The rounds the HUD shows: in the weapon and in reserve.
    void show_ammo(int in_weapon, int in_reserve) const;
    // While locked the player can neither switch weapons nor climb.
    void lock_for_reload(bool locked) const;
    bool running() const;

private:
    // Weak, so that a weapon may keep a holder from frame to frame.
    engine::Ref<playercontroller> controller_;
    engine::Ref<weaponselector> selector_;
};

// Lets the kit's weapons (the flame thrower) meet the player through a WeaponHolder as well.
void install_weapon_host(engine::World& world);

}  // namespace player
