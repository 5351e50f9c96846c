// The pickup boxes placed on the test range, walked into through the physics: each gives its gain,
// hides its mesh, switches off its solid collider, plays its sound and is gone a second later.
#include <functional>

#include "platform/mesh_renderer.h"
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
        GameObject* box = r.world->find_path(c.box);
        ASSERT_NE(box, nullptr);
        engine::Ref<GameObject> alive(box);
        auto* pickup = box->get_component<player::PickupBox>();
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
        EXPECT_FALSE(box->get_component_in_children<engine::MeshRenderer>()->enabled());
        EXPECT_FALSE(box->get_component<engine::BoxCollider>()->enabled());
        EXPECT_TRUE(box->get_component<engine::AudioSource>()->is_playing());
        r.seconds(0.9f);
        EXPECT_TRUE(alive);
        r.seconds(0.2f);
        EXPECT_FALSE(alive);
    }
}

}  // namespace
