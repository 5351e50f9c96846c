// The pickup boxes: each box's condition and gain at its boundaries, a used box ignoring
// contacts and going a second later, and the ammunition table for the weapon in hand.
#include <gtest/gtest.h>

#include "platform/physics/physics_fixture.h"
#include "weapons/weapon_rig.h"
#include "player/pickups.h"

namespace {

using namespace engine;

// Most tests pass the player's collider to a box's on_trigger_enter themselves, which gives exact
// control over the number of contacts and needs no physics. The rig is built anew for each test,
// so health, armour and ammunition do not leak between tests.
class PickupTest : public ::testing::Test {
protected:
    void SetUp() override {
        player_collider = rig.pc->entity().add_component<BoxCollider>();
        // Lets the rig and the new collider go through one frame before any box is touched.
        rig.world->step();
    }
    // Builds a box with what a pickup works with: a collider, which is switched off on use, and a
    // sound source. Both are added before the script. The world owns the box, and a used one is
    // destroyed about a second later, so the returned pointer must not be kept past that.
    template <class Box>
    Box* make_box(const char* name) {
        Entity* o = rig.world->create_object(name);
        o->add_component<BoxCollider>();
        o->add_component<AudioSource>();
        return o->add_component<Box>();
    }
    weapon_test::Rig rig;
    BoxCollider* player_collider = nullptr;
};

TEST_F(PickupTest, HealthBoxUpToTwiceTheCeiling) {
    // The limit decides only whether the box may be taken and does not cap the result: 1999 is
    // still below 2000 and goes up by 500 to 2499. At exactly 2000 the box is refused and nothing
    // changes.
    const std::tuple<float, bool, float> cases[] = {{1999, true, 2499}, {2000, false, 2000}, {500, true, 1000}};
    for (auto [health, used, after] : cases) {
        // A new box for each case, because a used one would ignore the next contact.
        auto* box = make_box<player::HPScript>("hp");
        rig.pc->hitpoints = health;
        box->on_trigger_enter(*player_collider);
        EXPECT_EQ(box->pouzito, used) << health;
        EXPECT_FLOAT_EQ(rig.pc->hitpoints, after) << health;
    }
}

TEST_F(PickupTest, ArmourBoxUpToTheCeilingRewritesTheArmourLine) {
    Entity* line = rig.world->create_object("armour line");
    rig.pc->ARMORtext = line->add_component<Text>();
    // The line shows a tenth of the armour, rounded: 3999 gives 399.9, shown as 400. The refused
    // case expects an empty line, since a box that is not taken must not write.
    const std::tuple<float, bool, float, const char*> cases[] = {
        {2999, true, 3999, "Armor  : 400"}, {3000, false, 3000, ""}, {0, true, 1000, "Armor  : 100"}};
    for (auto [armour, used, after, text] : cases) {
        // Emptied before each contact, so text left by the previous case cannot pass for a new
        // line.
        line->find_component<Text>()->text.clear();
        auto* box = make_box<player::ARScript>("ar");
        rig.pc->ARpoints = armour;
        box->on_trigger_enter(*player_collider);
        EXPECT_EQ(box->pouzito, used) << armour;
        EXPECT_FLOAT_EQ(rig.pc->ARpoints, after) << armour;
        EXPECT_EQ(line->find_component<Text>()->text, text);
    }
}

TEST_F(PickupTest, AUsedBoxIgnoresContactsAndGoesASecondLater) {
    auto* box = make_box<player::HPScript>("hp");
    // The reference turns false once the object is destroyed, so the end of the box can be checked
    // without touching a dead pointer.
    Ref<Entity> ref(&box->entity());
    rig.pc->hitpoints = 100;
    box->on_trigger_enter(*player_collider);
    EXPECT_FALSE(box->entity().find_component<BoxCollider>()->enabled());
    // A direct call gets past the disabled collider, so here the box's own used flag has to stop
    // the second gain. Health stays at 100 + 500 = 600 and does not reach 1100.
    box->on_trigger_enter(*player_collider);
    EXPECT_FLOAT_EQ(rig.pc->hitpoints, 600);
    // After 59 frames the second is not yet over and the box still exists. Two more frames pass
    // it.
    rig.world->step_frames(59);
    EXPECT_TRUE(ref);
    rig.world->step_frames(2);
    EXPECT_FALSE(ref);
}

// A box built under another object, not copied from a template, takes only itself away.
TEST_F(PickupTest, ABoxBuiltUnderAnotherObjectRemovesOnlyItself) {
    Entity* level = rig.world->create_object("Level");
    Entity* neighbour = rig.world->create_object("Crate", level);
    auto* box = make_box<player::HPScript>("hp");
    // The box is made at the top level and then moved under the level, which gives it a parent and
    // a neighbour that a removal reaching too far would take along.
    box->entity().set_parent(level);
    Ref<Entity> box_alive(&box->entity()), level_alive(level), neighbour_alive(neighbour);
    rig.pc->hitpoints = 100;
    box->on_trigger_enter(*player_collider);
    ASSERT_TRUE(box->pouzito);
    rig.world->step_frames(61);
    EXPECT_FALSE(box_alive);
    EXPECT_TRUE(level_alive);
    EXPECT_TRUE(neighbour_alive);
}

TEST_F(PickupTest, OnlyThePlayerTakesABox) {
    auto* box = make_box<player::HPScript>("hp");
    // The monster has a real collider, so the contact is valid in every way except for who made
    // it. The box must stay unused and ready for the player.
    Entity* monster = physics_test::box(*rig.world, "monster", {5, 0, 0}, {1, 1, 1});
    rig.pc->hitpoints = 100;
    box->on_trigger_enter(*monster->find_component<BoxCollider>());
    EXPECT_FALSE(box->pouzito);
    EXPECT_FLOAT_EQ(rig.pc->hitpoints, 100);
}

// Does not use the fixture, because the gain depends on the weapon's object name and each case
// needs a rig built with its own.
TEST(AmmoTableTest, ReferenceFirearmsGainByTheirObjectName) {
    const std::pair<const char*, int> cases[] = {
        {"arms@pistol", 25}, {"arms@pistol2", 25}, {"arms@smg", 50},     {"arms@smg2", 50},
        {"arms@PDR", 35},    {"arms@CQ16", 35},    {"arms@AMrifle", 35}, {"arms@shotgun", 10},
        {"arms@m64C", 80},   {"arms@unknown", 0}};
    for (auto [name, gain] : cases) {
        weapon_test::Rig rig(name);
        auto* collider = rig.pc->entity().add_component<BoxCollider>();
        rig.world->step();
        Entity* o = rig.world->create_object("ammo box");
        o->add_component<BoxCollider>();
        // This box carries no sound source, so being taken must not depend on having one.
        auto* box = o->add_component<player::Ammo>();
        // The gain is measured as a difference, so the table holds whatever ammunition the rig
        // starts with.
        int before = rig.gun->ammo;
        box->on_trigger_enter(*collider);
        EXPECT_EQ(rig.gun->ammo - before, gain) << name;
        EXPECT_TRUE(box->pouzito) << name;  // used even when the name gains nothing
    }
}

TEST_F(PickupTest, NoAmmoWhileTheWeaponIsPutAway) {
    auto* box = make_box<player::Ammo>("ammo");
    rig.gun->entity().set_active(false);
    box->on_trigger_enter(*player_collider);
    EXPECT_FALSE(box->pouzito);
    // The refused contact must leave the box usable. The same box is touched again with the weapon
    // drawn, and this time it is used up.
    rig.gun->entity().set_active(true);
    box->on_trigger_enter(*player_collider);
    EXPECT_TRUE(box->pouzito);
    EXPECT_EQ(rig.gun->ammo, 225);
}

// The one test here where the contact comes from the physics and not from a direct call.
TEST_F(PickupTest, WalkingIntoABoxThroughThePhysicsTakesIt) {
    Entity* o = physics_test::box(*rig.world, "hp box", {0, 0, 5}, {1, 1, 1}, 0, true);
    o->add_component<AudioSource>();
    auto* box = o->add_component<player::HPScript>();
    physics_test::body(&rig.pc->entity(), 1, false, true);
    rig.pc->hitpoints = 100;
    // With the player still away from the box nothing may happen, which shows that the later gain
    // comes from the move.
    rig.world->step_frames(3);
    EXPECT_FALSE(box->pouzito);
    rig.pc->entity().set_position({0, 0, 5});
    rig.world->step_frames(3);
    EXPECT_TRUE(box->pouzito);
    // The player stays inside the box for several frames but gains 500 only once.
    EXPECT_FLOAT_EQ(rig.pc->hitpoints, 600);
}

}  // namespace
