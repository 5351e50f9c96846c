// The game's side of the kit's flame thrower: the ammunition box tops up its float fuel by 50
// while it is in hand, and the weapon host puts its fuel on the player's ammunition line.
#include <gtest/gtest.h>

#include "platform/kit/flame_rig.h"
#include "player/pickups.h"

namespace {

using namespace engine;

struct PickupFlamer : flame_test::FlameRig {
    BoxCollider* player_collider = nullptr;
    PickupFlamer() {
        player_collider = player_object->add_component<BoxCollider>();
        settle();
    }
    player::Ammo* ammo_box() {
        Entity* o = world->create_object("ammo");
        o->add_component<BoxCollider>();
        o->add_component<AudioSource>();
        return o->add_component<player::Ammo>();
    }
};

TEST(FlameThrowerPickup, TheAmmunitionBoxAddsFiftyToTheFuelInHand) {
    const struct {
        float fuel;
        float after;
    } cases[] = {{12.5f, 62.5f}, {0.0f, 50.0f}, {480.25f, 530.25f}};
    for (auto c : cases) {
        SCOPED_TRACE(c.fuel);
        PickupFlamer f;
        f.flamer->ammo = c.fuel;
        player::Ammo* box = f.ammo_box();
        box->on_trigger_enter(*f.player_collider);
        EXPECT_TRUE(box->pouzito);
        EXPECT_FLOAT_EQ(f.flamer->ammo, c.after);
        f.world->step();
        EXPECT_EQ(f.selector->currentammo, static_cast<int>(std::ceil(c.after)));
        EXPECT_EQ(f.selector->totalammo, static_cast<int>(std::ceil(c.after)));
    }
}

TEST(FlameThrowerPickup, NoGainWhileItIsPutAway) {
    PickupFlamer f;
    f.flamer->ammo = 5;
    f.flamer->entity().set_active(false);
    player::Ammo* box = f.ammo_box();
    box->on_trigger_enter(*f.player_collider);
    EXPECT_FALSE(box->pouzito);
    EXPECT_FLOAT_EQ(f.flamer->ammo, 5);
    // Drawn again, a second box fills it.
    f.flamer->entity().set_active(true);
    box->on_trigger_enter(*f.player_collider);
    EXPECT_TRUE(box->pouzito);
    EXPECT_FLOAT_EQ(f.flamer->ammo, 55);
}

}  // namespace
