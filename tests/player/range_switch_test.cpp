// Switching weapons on the test range through the real loop: the switch axis turned up draws the
// next slot, turned down the one before, round the three slots of the first-run loadout.
#include <string>

#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

// The name of the one firearm in hand, "" for none and "several" for more than one.
std::string in_hand(const WeaponRange& r) {
    std::string found;
    for (const char* name : firearm_names) {
        if (!r.weapon(name)->active_self()) continue;
        found = found.empty() ? name : "several";
    }
    return found;
}

TEST(RangeSwitching, TheSwitchAxisWalksTheLoadoutBothWaysAndWraps) {
    WeaponRange r(0, 2, 4);
    r.draw_first_slot();
    ASSERT_EQ(in_hand(r), "arms@pistol");
    const std::pair<float, const char*> steps[] = {
        {1, "arms@smg"},  {1, "arms@PDR"},     {1, "arms@pistol"}, {-1, "arms@PDR"},
        {-1, "arms@smg"}, {-1, "arms@pistol"}, {-1, "arms@PDR"},   {1, "arms@pistol"}};
    for (auto [direction, expected] : steps) {
        SCOPED_TRACE(testing::Message() << "towards " << direction << " to " << expected);
        r.seconds(1.0f);  // the interval since the last switch
        r.world->input().set_axis("CycleWeapons", direction);
        r.frames(1);
        r.world->input().set_axis("CycleWeapons", 0);
        r.seconds(0.6f);
        EXPECT_EQ(in_hand(r), expected);
        r.seconds(0.5f);
        EXPECT_EQ(r.world->find_path("HUD/Ammo")->find_component<engine::Text>()->text,
                  std::to_string(r.gun(expected)->currentammo) + " / " +
                      std::to_string(r.gun(expected)->ammo));
    }
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
}

}  // namespace
