// weaponselector's registration table.
#include "player/weapon_selector.h"

namespace player {

void weaponselector::describe(engine::ClassBuilder<weaponselector>& b) {
    b.field("currentWeapon", &weaponselector::currentWeapon)
        .field("numWeapons", &weaponselector::numWeapons)
        .field("Weapons", &weaponselector::Weapons)
        .field("selectInterval", &weaponselector::selectInterval)
        .own("nextselect", &weaponselector::nextselect)
        .own("previousWeapon", &weaponselector::previousWeapon)
        .field("switchsound", &weaponselector::switchsound)
        .field("myaudioSource", &weaponselector::myaudioSource)
        .field("canswitch", &weaponselector::canswitch)
        .field("hideweapons", &weaponselector::hideweapons)
        .own("oldhideweapons", &weaponselector::oldhideweapons)
        .field("ammotext", &weaponselector::ammotext)
        .field("currentammo", &weaponselector::currentammo)
        .field("totalammo", &weaponselector::totalammo)
        .own("g1", &weaponselector::g1)
        .own("g2", &weaponselector::g2)
        .own("g3", &weaponselector::g3)
        .own("zmenit", &weaponselector::zmenit);
}

}  // namespace player
