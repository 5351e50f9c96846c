// The test range's weapon cycler.
#include "player/weapon_cycler.h"

#include "platform/core/required_refs.h"
#include "platform/core/world.h"
#include "player/weapon_selector.h"

namespace player {

void WeaponCycler::describe(engine::ClassBuilder<WeaponCycler>& b) {
    b.field("player", &WeaponCycler::player)
        .field("weapons", &WeaponCycler::weapons)
        .own("current", &WeaponCycler::current)
        .handler("cycle", &WeaponCycler::cycle);
}

weaponselector* WeaponCycler::selector() const {
    return player ? player->find_component<weaponselector>() : nullptr;
}

void WeaponCycler::start() {
    engine::RequiredRefs(*this).field(player, "player").report("no weapon can be cycled");
    if (player && !selector())
        world().log().error(entity().path() +
                            ": \"player\" carries no weaponselector; no weapon can be cycled");
}

void WeaponCycler::update() {
    if (world().input().button_down(next_button)) cycle();
}

bool WeaponCycler::next() {
    weaponselector* s = selector();
    if (!s || weapons.empty()) return false;
    // The same conditions the selector's forward switch waits for; a press that it would hold
    // back is dropped, so that one press never draws two weapons.
    if (s->zmenit || !s->canswitch || world().time() <= s->nextselect) return false;
    const int count = static_cast<int>(weapons.size());
    if (current < 0) {
        // Start after the weapon in hand, so the first press draws the one after it.
        const size_t slot = static_cast<size_t>(s->currentWeapon);
        engine::Entity* in_hand = slot < s->Weapons.size() ? s->Weapons[slot].get() : nullptr;
        for (int i = 0; i < count && in_hand; ++i)
            if (weapons[static_cast<size_t>(i)].get() == in_hand) current = i;
    }
    int pick = -1;
    for (int step = 1; step <= count && pick < 0; ++step) {
        int i = ((current < 0 ? -1 : current) + step) % count;
        if (weapons[static_cast<size_t>(i)]) pick = i;
    }
    if (pick < 0) return false;
    // The slot the forward switch goes to next.
    const int slot = s->currentWeapon + 1 > s->numWeapons ? 0 : s->currentWeapon + 1;
    if (slot < 0 || static_cast<size_t>(slot) >= s->Weapons.size()) return false;
    s->Weapons[static_cast<size_t>(slot)] = weapons[static_cast<size_t>(pick)];
    s->zmena();
    current = pick;
    world().log().info("range weapon " + std::to_string(pick) + ": " +
                       weapons[static_cast<size_t>(pick)]->name());
    return true;
}

}  // namespace player
