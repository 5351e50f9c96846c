// What the weapon carousel needs of the menu's controller: the coin balance and the player level
// it holds, paying for a weapon, the refund of this visit's spending, the backdrop monster and the
// report of a slot assignment. The menu's controller implements it; the carousel finds it on the
// object its `GlobalVariables` field names.
#pragma once

namespace engine {
class Entity;
}

namespace game {

class ShopHost {
public:
    virtual ~ShopHost() = default;
    // Coins held; lowered by `shop_purchase`, raised by `shop_reset_purchases`.
    virtual int shop_coins() const = 0;
    // The player level, fixed for the menu's visit.
    virtual int shop_level() const = 0;
    // Takes `amount` coins and writes the new balance to "money" when there are enough; otherwise
    // nothing changes.
    virtual void shop_purchase(int amount) = 0;
    // Adds back the coins spent since the menu was loaded; the store is not written.
    virtual void shop_reset_purchases() = 0;
    virtual void shop_toggle_backdrop() = 0;
    virtual void shop_selected(engine::Entity* item) = 0;
};

}  // namespace game
