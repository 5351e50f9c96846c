// The pickup boxes placed on the test range, walked into through the physics: each gives its gain,
// hides its mesh, switches off its solid collider, plays its sound and is gone a second later.
#include <functional>
#include <string>

#include "platform/render/mesh_renderer.h"
#include "player/pickups.h"
#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

TEST(RangePickups, WalkingIntoEachBoxTakesItAndTheBoxGoesASecondLater) {
    struct Case {
        const char* box;
        std::function<void(WeaponRange&)> before;
        std::function<void(WeaponRange&, float hitpoints_before)> check;
    };
    const Case cases[] = {
        {"Ammo box 1", [](WeaponRange&) {}, [](WeaponRange& r, float) { EXPECT_EQ(r.gun("arms@pistol")->ammo, 48 + 25); }},
        {"Health box 1", [](WeaponRange& r) { r.pc->hitpoints = 800; },
         // Regeneration adds its bit in the same frame.
         [](WeaponRange& r, float before) { EXPECT_NEAR(r.pc->hitpoints - before, 500, 10); }},
        {"Armour box 1", [](WeaponRange& r) { r.pc->ARpoints = 0; },
         [](WeaponRange& r, float) { EXPECT_EQ(r.pc->ARpoints, 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        WeaponRange r;
        r.draw_first_slot();
        Entity* box = r.world->find_path(c.box);
        ASSERT_NE(box, nullptr);
        engine::Ref<Entity> alive(box);
        auto* pickup = box->find_component<player::PickupBox>();
        ASSERT_NE(pickup, nullptr);
        c.before(r);
        Vec3 at = box->position();
        r.place({at.x, 0, at.z + 3}, 180);  // north of it, clear of the row behind
        r.world->input().set_axis("Vertical", 1);
        float hitpoints_before = 0;
        for (int i = 0; i < 50 && !pickup->pouzito; ++i) {
            hitpoints_before = r.pc->hitpoints;
            r.frames(1);
        }
        r.world->input().set_axis("Vertical", 0);
        ASSERT_TRUE(pickup->pouzito);
        c.check(r, hitpoints_before);
        EXPECT_FALSE(box->find_in_children<engine::MeshRenderer>()->enabled());
        EXPECT_FALSE(box->find_component<engine::BoxCollider>()->enabled());
        EXPECT_TRUE(box->find_component<engine::AudioSource>()->is_playing());
        r.seconds(0.9f);
        EXPECT_TRUE(alive);
        r.seconds(0.2f);
        EXPECT_FALSE(alive);
    }
}

// Walks the player into the box from 3 units north of it; true once the box was used.
bool walk_into(WeaponRange& r, Entity* box) {
    auto* pickup = box->find_component<player::PickupBox>();
    Vec3 at = box->position();
    r.place({at.x, 0, at.z + 3}, 180);
    r.world->input().set_axis("Vertical", 1);
    for (int i = 0; i < 50 && !pickup->pouzito; ++i) r.frames(1);
    r.world->input().set_axis("Vertical", 0);
    return pickup->pouzito;
}

// A used box takes away the box as placed and nothing it was placed under: a box at the top, a
// box moved or made under the level object that also holds the player, and a box that is part of
// a larger copy (which goes whole).
TEST(RangePickups, AUsedBoxRemovesItselfAndNotWhatItWasPlacedUnder) {
    struct Case {
        const char* placement;
        // Returns the box and the object expected to go with it.
        std::function<std::pair<Entity*, Entity*>(WeaponRange&, Vec3 spot)> place;
    };
    const Case cases[] = {
        {"at the top",
         [](WeaponRange& r, Vec3) {
             Entity* box = r.world->find_path("Health box 1");
             return std::pair{box, box};
         }},
        {"moved under the level",
         [](WeaponRange& r, Vec3) {
             Entity* box = r.world->find_path("Health box 1");
             box->set_parent(r.world->find_path("Level"));
             return std::pair{box, box};
         }},
        {"made under the level",
         [](WeaponRange& r, Vec3 spot) {
             Entity* level = r.world->find_path("Level");
             Entity* box = r.world->copy_object(*r.world->template_named("health_box"), level);
             box->set_position(spot);
             return std::pair{box, box};
         }},
        {"part of a larger copy under the level",
         [](WeaponRange& r, Vec3 spot) {
             Entity* level = r.world->find_path("Level");
             Entity* stack =
                 r.world->copy_object(*r.world->template_named("fixture_box_stack"), level);
             stack->set_position(spot);
             return std::pair{stack->find_child("Box"), stack};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        WeaponRange r;
        r.draw_first_slot();
        Entity* original = r.world->find_path("Health box 1");
        const Vec3 spot = original->position();
        auto [box, whole] = c.place(r, spot);
        if (box != original) r.world->destroy_at_once(original);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->find_component<player::HPScript>(), nullptr);
        engine::Ref<Entity> box_alive(box), whole_alive(whole);
        r.pc->hitpoints = 800;
        ASSERT_TRUE(walk_into(r, box));
        EXPECT_GE(r.pc->hitpoints, 1300);
        r.seconds(1.1f);
        EXPECT_FALSE(box_alive);
        EXPECT_FALSE(whole_alive);
        EXPECT_NE(r.world->find_path("Level"), nullptr);
        EXPECT_NE(r.world->find_path(player_path), nullptr);
        EXPECT_NE(r.world->find_path("Level/Targets"), nullptr);
        EXPECT_NE(r.world->find_path("Ammo box 1"), nullptr);
    }
}

}  // namespace
