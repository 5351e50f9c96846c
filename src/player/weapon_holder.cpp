// The player's side of holding a weapon.
#include "player/weapon_holder.h"

#include "player/player_controller.h"
#include "player/weapon_selector.h"

namespace player {

WeaponHolder::WeaponHolder(const engine::Entity* player)
    : controller_(player ? player->find_component<playercontroller>() : nullptr),
      selector_(player ? player->find_component<weaponselector>() : nullptr) {}

void WeaponHolder::show_ammo(int in_weapon, int in_reserve) const {
    if (!selector_) return;
    selector_->currentammo = in_weapon;
    selector_->totalammo = in_reserve;
}

void WeaponHolder::lock_for_reload(bool locked) const {
    if (selector_) selector_->canswitch = !locked;
    if (controller_) controller_->canclimb = !locked;
}

bool WeaponHolder::running() const { return controller_ && controller_->running; }

}  // namespace player
