// ItemsManager: one weapon item of the shop carousel — its lock flag, price, level gate,
// description, loadout slot marks and the display materials it steps through.
#pragma once

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/class_info.h"

namespace game {

class ItemsManager : public engine::Component {
public:
    static constexpr const char* class_label = "ItemsManager";
    static void describe(engine::ClassBuilder<ItemsManager>& b);

    std::vector<const engine::Material*> Materials;
    bool Locked = true;  // true while the weapon is not owned
    std::string ItemData;
    int AvailableAtLvl = 0;
    int value = 0;  // price in coins
    std::string CustomAnimation;
    bool first = false;
    bool second = false;
    bool third = false;
    int materialSelected = 0;

    // The material the item is drawn with: its renderer's, else the one `Materials` selects.
    const engine::Material* displayed_material() const;
    // Shows `Materials[index]` (wrapped into the list); nothing when the list is empty.
    void show_material(int index);
    void next_material() { show_material(materialSelected + 1); }
};

}  // namespace game
