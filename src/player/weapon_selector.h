// weaponselector: the player's three weapon slots, filled from the loadout when the player is
// created; forward and backward switching with a put-away and draw sequence, putting the weapon
// away while climbing, and the ammunition line the active weapon writes into.
#pragma once

#include <vector>

#include "platform/core/class_info.h"
#include "platform/ui/labels.h"
#include "platform/audio/audio_source.h"
#include "platform/core/routine.h"

namespace player {

class weaponselector : public engine::Component {
public:
    static constexpr const char* class_label = "weaponselector";
    static void describe(engine::ClassBuilder<weaponselector>& b);

    // Fields in declaration order; the scene editor's values unless marked own.
    int currentWeapon = 0;
    int numWeapons = 0;
    std::vector<engine::Ref<engine::Entity>> Weapons;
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
    engine::Ref<engine::Entity> g1;  // own
    engine::Ref<engine::Entity> g2;  // own
    engine::Ref<engine::Entity> g3;  // own
    bool zmenit = false;                 // own

    void zmena() { zmenit = true; }

    void awake() override;
    void start() override;
    void update() override;

    engine::Routine switch_weapon(int index);
    engine::Routine put_away(int index);
    engine::Routine take_out(int index);

private:
    void fill_slots();
    engine::Entity* slot(int index) const;
    int next_slot() const;
    int previous_slot() const;
    // Puts the current weapon away and draws the one in `index`; the next switch waits the
    // interval.
    void switch_to(int index, double now);
};

}  // namespace player
