// The weapon selector through the loop: slots from the loadout, the switch orders and their
// interval, a switch waiting for a reload, putting the weapon away on a ladder, the ammo line.
#include "player/weapon_selector.h"

#include <gtest/gtest.h>

#include "platform/ui/labels.h"
#include "player/weapon_holder.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::weaponselector;

// Stands in for a weapon: records the selector's messages.
class WeaponProbe : public Component {
public:
    static void describe(ClassBuilder<WeaponProbe>& b) {
        b.handler("doRetract", &WeaponProbe::retract).handler("doNormal", &WeaponProbe::normal);
    }
    void retract() { ++retracts; }
    void normal() { ++draws; }
    int retracts = 0, draws = 0;
};

class SelectorTest : public ::testing::Test {
protected:
    void build(int first = 0, int second = 2, int third = 4) {
        weapons.clear();
        world = testing_support::quiet_world();
        world->registry().add<WeaponProbe>("WeaponProbe");
        world->prefs().set_int("firstweapon", first);
        world->prefs().set_int("secondweapon", second);
        world->prefs().set_int("thirdweapon", third);
        player = world->create_object("Player");
        player->set_active(false);
        for (int i = 0; i < 6; ++i) {
            Entity* w = world->create_object("weapon " + std::to_string(i), player);
            w->add_component<WeaponProbe>();
            w->set_active(false);
            weapons.push_back(w);
        }
        selector = player->add_component<weaponselector>();
        selector->numWeapons = 2;
        for (Entity* w : weapons) selector->Weapons.emplace_back(w);
        selector->ammotext = world->create_object("ammo")->add_component<Text>();
        player->set_active(true);
        // The loadout's third weapon starts drawn, as a level's content has it.
        selector->Weapons[2]->set_active(true);
        world->step();
    }
    // Index in `weapons` of the one active weapon object, -1 for none, -2 for several.
    int drawn() const {
        int found = -1;
        for (size_t i = 0; i < weapons.size(); ++i) {
            if (weapons[i]->active_self()) found = found == -1 ? static_cast<int>(i) : -2;
        }
        return found;
    }
    void seconds(float s) { world->step_frames(static_cast<int>(s * 60 + 0.5f)); }

    std::unique_ptr<World> world;
    Entity* player = nullptr;
    std::vector<Entity*> weapons;
    weaponselector* selector = nullptr;
};

TEST_F(SelectorTest, SlotsHoldTheLoadoutAndTheListKeepsItsOtherEntries) {
    build(0, 2, 4);
    EXPECT_EQ(selector->Weapons[0].get(), weapons[0]);
    EXPECT_EQ(selector->Weapons[1].get(), weapons[2]);
    EXPECT_EQ(selector->Weapons[2].get(), weapons[4]);
    EXPECT_EQ(selector->Weapons[3].get(), weapons[3]);
    EXPECT_EQ(selector->Weapons[4].get(), weapons[4]);
    EXPECT_EQ(selector->g1.get(), weapons[0]);
    build(5, 1, 3);
    EXPECT_EQ(selector->Weapons[0].get(), weapons[5]);
    EXPECT_EQ(selector->Weapons[1].get(), weapons[1]);
    EXPECT_EQ(selector->Weapons[2].get(), weapons[3]);
}

TEST_F(SelectorTest, AStoredIndexOutsideTheListFallsBackToTheFirstRunLoadout) {
    build(99, -1, 4);
    EXPECT_EQ(selector->Weapons[0].get(), weapons[0]);
    EXPECT_EQ(selector->Weapons[1].get(), weapons[2]);
    EXPECT_TRUE(world->log().contains("\"firstweapon\" = 99"));
    EXPECT_TRUE(world->log().contains("\"secondweapon\" = -1"));
}

TEST_F(SelectorTest, TheFirstSwitchComesAfterTwoSecondsAndCyclesForward) {
    build();
    EXPECT_EQ(drawn(), 4);
    seconds(1.9f);
    EXPECT_EQ(drawn(), 4);
    seconds(0.2f);  // slot 2 is being put away
    EXPECT_EQ(weapons[4]->find_component<WeaponProbe>()->retracts, 1);
    seconds(0.6f);
    EXPECT_EQ(drawn(), 0);
    EXPECT_EQ(selector->currentWeapon, 0);
    EXPECT_EQ(weapons[0]->find_component<WeaponProbe>()->draws, 1);
    const int order[] = {1, 2, 0, 1};
    for (int expected : order) {
        seconds(1.5f);
        selector->zmena();
        seconds(1.0f);
        EXPECT_EQ(selector->currentWeapon, expected);
        EXPECT_EQ(drawn(), expected == 1 ? 2 : expected == 2 ? 4 : 0);
    }
}

TEST_F(SelectorTest, BackwardSwitchesRunTheOtherWay) {
    build();
    seconds(4.1f);  // past the interval that follows the first switch
    ASSERT_EQ(selector->currentWeapon, 0);
    const int order[] = {2, 1, 0};
    for (int expected : order) {
        world->input().set_axis("CycleWeapons", -1);
        world->step();
        world->input().set_axis("CycleWeapons", 0);
        EXPECT_EQ(selector->currentWeapon, expected);
        seconds(2.1f);
    }
    EXPECT_TRUE(world->log().contains("Added"));
}

// The switch axis turned either way (E, the wheel up or the right shoulder forward; Q, the wheel
// down or the left shoulder back) walks the three slots, wrapping at both ends; each switch puts
// the last weapon away and draws the next once.
TEST_F(SelectorTest, TheSwitchAxisWalksTheSlotsBothWaysAndWraps) {
    build();
    seconds(4.1f);
    ASSERT_EQ(selector->currentWeapon, 0);
    const std::pair<float, int> steps[] = {{1, 1},  {1, 2},  {1, 0}, {1, 1}, {-1, 0},
                                           {-1, 2}, {-1, 1}, {1, 2}, {1, 0}, {-1, 2}};
    int draws[6] = {1, 0, 0, 0, 0, 0};  // slot 0's weapon was drawn by the first switch
    int retracts[6] = {0, 0, 0, 0, 1, 0};
    for (auto [direction, expected] : steps) {
        SCOPED_TRACE(testing::Message() << "towards " << direction << " to slot " << expected);
        const int before = drawn();
        world->input().set_axis("CycleWeapons", direction);
        world->step();
        world->input().set_axis("CycleWeapons", 0);
        EXPECT_EQ(selector->currentWeapon, expected);
        seconds(0.6f);
        ++retracts[before];
        ++draws[expected * 2];  // slots hold list entries 0, 2 and 4
        EXPECT_EQ(drawn(), expected * 2);
        for (size_t i = 0; i < weapons.size(); ++i) {
            EXPECT_EQ(weapons[i]->find_component<WeaponProbe>()->draws, draws[i]) << i;
            EXPECT_EQ(weapons[i]->find_component<WeaponProbe>()->retracts, retracts[i]) << i;
        }
        // A second turn within the interval does nothing.
        world->input().set_axis("CycleWeapons", direction);
        world->step();
        world->input().set_axis("CycleWeapons", 0);
        EXPECT_EQ(selector->currentWeapon, expected);
        seconds(1.5f);
    }
}

TEST_F(SelectorTest, ASecondRequestWaitsForTheInterval) {
    build();
    seconds(4.1f);
    selector->zmena();
    world->step();
    double first = world->time();
    EXPECT_EQ(selector->currentWeapon, 1);
    seconds(1);
    selector->zmena();
    while (selector->currentWeapon == 1 && world->time() < first + 5) world->step();
    EXPECT_NEAR(world->time() - first, 2.0, 0.05);
}

TEST_F(SelectorTest, ASwitchWaitsForAReloadToEnd) {
    build();
    seconds(4.1f);
    selector->canswitch = false;  // a weapon is reloading
    selector->zmena();
    seconds(3);
    EXPECT_EQ(selector->currentWeapon, 0);
    selector->canswitch = true;
    world->step();
    EXPECT_EQ(selector->currentWeapon, 1);
}

// A weapon reaches the selector only through the holder: its rounds make the ammo line, and its
// reload lock holds a requested switch until the reload ends, however often it is taken.
TEST_F(SelectorTest, AWeaponsHolderFeedsTheAmmoLineAndHoldsSwitchesWhileLocked) {
    build();
    seconds(4.1f);
    player::WeaponHolder holder(player);
    EXPECT_FALSE(holder.complete());  // no playercontroller on this player
    holder.show_ammo(7, 42);
    world->step();
    EXPECT_EQ(selector->ammotext->text, "7 / 42");
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        int before = selector->currentWeapon;
        holder.lock_for_reload(true);
        selector->zmena();
        seconds(3);
        EXPECT_EQ(selector->currentWeapon, before);
        holder.lock_for_reload(false);
        world->step();
        EXPECT_EQ(selector->currentWeapon, (before + 1) % 3);
    }
}

// The requested forward switch (the on-screen button) still works on a ladder; the switch axis
// does not, either way.
TEST_F(SelectorTest, OnALadderTheWeaponIsPutAwayAndOnlyTheForwardSwitchWorks) {
    build();
    seconds(3);
    selector->hideweapons = true;
    seconds(0.3f);
    EXPECT_EQ(drawn(), -1);
    EXPECT_TRUE(selector->oldhideweapons);
    for (float direction : {-1.0f, 1.0f}) {
        world->input().set_axis("CycleWeapons", direction);
        seconds(0.5f);
        world->input().set_axis("CycleWeapons", 0);
        EXPECT_EQ(selector->currentWeapon, 0) << direction;
    }
    selector->zmena();
    seconds(0.7f);
    EXPECT_EQ(selector->currentWeapon, 1);
    EXPECT_EQ(drawn(), 2);  // the forward switch draws the next weapon even on the ladder
    selector->hideweapons = false;
    seconds(0.3f);
    EXPECT_FALSE(selector->oldhideweapons);
    EXPECT_EQ(drawn(), 2);
}

TEST_F(SelectorTest, TheAmmoLineIsTheTwoCountsAndNothingElse) {
    build();
    selector->currentammo = 7;
    selector->totalammo = 42;
    world->step();
    EXPECT_EQ(selector->ammotext->text, "7 / 42");
}

TEST_F(SelectorTest, APausedGameHoldsASwitchInTheMiddle) {
    build();
    seconds(2.1f);
    world->set_time_scale(0);
    world->step_frames(120);
    EXPECT_EQ(drawn(), 4);
    world->set_time_scale(1);
    seconds(0.6f);
    EXPECT_EQ(drawn(), 0);
}

}  // namespace
