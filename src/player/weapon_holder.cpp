// The player's side of holding a weapon.
#include "player/weapon_holder.h"

#include <memory>

#include "platform/kit/weapon_host.h"
#include "player/player_controller.h"
#include "player/weapon_selector.h"

namespace player {

// Passes a weapon's calls on to the player's weaponselector and playercontroller, both looked up
// once when a holder is built. Either may be missing, and a call then skips the missing half.
// HolderHost serves the kit's weapons the same way, building a fresh holder from the player given
// with each call.
WeaponHolder::WeaponHolder(const engine::Entity* player)
    : controller_(player ? player->find_component<playercontroller>() : nullptr),
      selector_(player ? player->find_component<weaponselector>() : nullptr) {}

void WeaponHolder::show_ammo(int in_weapon, int in_reserve) const {
    if (!selector_) return;
    selector_->currentammo = in_weapon;
    selector_->totalammo = in_reserve;
}

// The flags are plain booleans, not counts: a single unlock ends the lock however many calls set
// it.
void WeaponHolder::lock_for_reload(bool locked) const {
    if (selector_) selector_->canswitch = !locked;
    if (controller_) controller_->canclimb = !locked;
}

bool WeaponHolder::running() const { return controller_ && controller_->running; }

namespace {

class HolderHost final : public engine::kit::WeaponHost {
public:
    void show_ammo(engine::Entity* player, int in_weapon, int in_reserve) override {
        WeaponHolder(player).show_ammo(in_weapon, in_reserve);
    }
    void lock_for_reload(engine::Entity* player, bool locked) override {
        WeaponHolder(player).lock_for_reload(locked);
    }
    bool running(engine::Entity* player) override { return WeaponHolder(player).running(); }
};

}  // namespace

void install_weapon_host(engine::World& world) { world.add_system(std::make_unique<HolderHost>()); }

}  // namespace player
