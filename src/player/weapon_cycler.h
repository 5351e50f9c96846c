// WeaponCycler: the test range's try-every-weapon key. Each press hands the next weapon of the
// whole list to the selector's next slot and asks the selector for its forward switch, so the
// weapon in hand is put away and the new one drawn as any switch does; the switch's own waits
// (the interval, a reload in progress, a ladder) hold the press back.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/class_info.h"

namespace player {

class weaponselector;

class WeaponCycler : public engine::Component {
public:
    static constexpr const char* class_label = "WeaponCycler";
    static void describe(engine::ClassBuilder<WeaponCycler>& b);

    // The button that draws the next weapon.
    static constexpr std::string_view next_button = "NextRangeWeapon";

    // The player carrying the weaponselector.
    engine::Ref<engine::Entity> player;
    // Every weapon of the level in weapon-index order; an empty entry is passed over.
    std::vector<engine::Ref<engine::Entity>> weapons;
    // Index in `weapons` of the weapon last handed over; -1 before the first.
    int current = -1;  // own

    void start() override;
    void update() override;

    // Hands the weapon after `current` to the selector; false when the selector cannot switch
    // now or there is no weapon to hand over.
    bool next();
    // The same, for the scene's buttons and scenario calls.
    void cycle() { next(); }

private:
    weaponselector* selector() const;
};

}  // namespace player
