// weaponselector: the player's three weapon slots, the put-away state while climbing and the
// ammunition counter the active weapon writes into. Its fields are here; switching comes with
// the weapons.
#pragma once

#include <vector>

#include "platform/class_info.h"
#include "platform/presentation.h"

namespace player {

class weaponselector : public engine::Component {
public:
    static constexpr const char* class_label = "weaponselector";
    static void describe(engine::ClassBuilder<weaponselector>& b);

    // Fields in declaration order; the scene editor's values unless marked own.
    int currentWeapon = 0;
    int numWeapons = 0;
    std::vector<engine::Ref<engine::GameObject>> Weapons;
    float selectInterval = 2;
    float nextselect = 2;    // own
    int previousWeapon = 0;  // own
    const engine::AudioClip* switchsound = nullptr;
    engine::Ref<engine::AudioSource> myaudioSource;
    bool canswitch = false;
    bool hideweapons = false;
    bool oldhideweapons = false;  // own
    engine::Ref<engine::Text> ammotext;
    int currentammo = 10;
    int totalammo = 100;
    engine::Ref<engine::GameObject> g1;  // own
    engine::Ref<engine::GameObject> g2;  // own
    engine::Ref<engine::GameObject> g3;  // own
    bool zmenit = false;                 // own
};

}  // namespace player
