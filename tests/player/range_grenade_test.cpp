// Grenade throws on the test range through the real loop: throw after throw, each as soon as the
// weapon has come back up, gives a grenade and the throw sound.
#include <vector>

#include "player/throw_grenade.h"
#include "weapons/range_weapons_fixture.h"

namespace {

using namespace range_weapons;

constexpr const char* thrower_path = "Level/Player Root/Player/Camera/Weapon Root/Grenade Thrower";

// Grenades in the world that are not among `known`.
int new_grenades(engine::World& world, const std::vector<engine::Ref<Entity>>& known) {
    int count = 0;
    for (Entity* g : world.all_tagged("Grenade")) {
        bool seen = false;
        for (const auto& k : known) seen = seen || k.get() == g;
        count += seen ? 0 : 1;
    }
    return count;
}

TEST(RangeGrenades, EveryThrowInARowGivesAGrenadeAndTheSound) {
    WeaponRange r;
    r.draw_first_slot();
    Entity* thrower = r.world->find_path(thrower_path);
    ASSERT_NE(thrower, nullptr);
    auto* sound = thrower->find_component<engine::AudioSource>();
    auto* throw_script = thrower->find_component<player::throwgrenade>();
    ASSERT_TRUE(sound && throw_script);
    weapons::genericShooter* gun = r.gun("arms@pistol");
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<engine::Ref<Entity>> known;
        for (Entity* g : r.world->all_tagged("Grenade")) known.emplace_back(g);
        ASSERT_FALSE(thrower->active_self());
        ASSERT_FALSE(gun->retract);
        r.world->input().hold_button("ThrowGrenade");
        r.frames(1);
        r.world->input().release_button("ThrowGrenade");
        EXPECT_TRUE(gun->retract);
        EXPECT_TRUE(thrower->active_self());
        EXPECT_TRUE(sound->is_playing());
        EXPECT_EQ(sound->clip, throw_script->throwSound);
        // The weapon keeps the arm up for the throw clip's length and the grenade leaves the hand
        // on the way; then the weapon is usable again.
        // The swing runs in step with that wait from the first throw on: it has reached its end
        // when the arm goes away, and it does not count as playing once the arm is off.
        auto* swing = thrower->find_component<engine::Animation>();
        int frames = 0;
        float swung = 0;
        while (thrower->active_self() && frames < 200) {
            swung = swing->state("throwAnim")->time;
            r.frames(1);
            ++frames;
        }
        EXPECT_EQ(new_grenades(*r.world, known), 1);
        EXPECT_NEAR(frames * frame_time, 1.2f, 0.5f * frame_time);
        EXPECT_NEAR(swung, 1.2f, 0.5f * frame_time);
        EXPECT_FALSE(swing->is_playing());
        r.frames(1);
        EXPECT_FALSE(gun->retract);
    }
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
}

// Holding the throw button asks for a throw every frame: one throw at a time, and the next one
// comes as soon as the last is over, each with its grenade and sound.
TEST(RangeGrenades, HoldingTheButtonThrowsOneGrenadeAfterAnother) {
    WeaponRange r;
    r.draw_first_slot();
    Entity* thrower = r.world->find_path(thrower_path);
    auto* sound = thrower->find_component<engine::AudioSource>();
    std::vector<engine::Ref<Entity>> known;
    int grenades = 0, throws = 0;
    bool was_up = false;
    r.world->input().hold_button("ThrowGrenade");
    for (int frame = 0; frame < 180; ++frame) {
        r.frames(1);
        bool up = thrower->active_self();
        if (up && !was_up) {
            ++throws;
            EXPECT_TRUE(sound->is_playing()) << throws;
        }
        was_up = up;
        grenades += new_grenades(*r.world, known);
        known.clear();
        for (Entity* g : r.world->all_tagged("Grenade")) known.emplace_back(g);
    }
    r.world->input().release_button("ThrowGrenade");
    // Three throws in 3.6 s: each takes 1.2 s and the next starts on the frame after.
    EXPECT_EQ(throws, 3);
    EXPECT_EQ(grenades, 3);
}

// The fuse counts from the moment the grenade leaves the hand.
TEST(RangeGrenades, AThrownGrenadeGoesOffThreeSecondsAfterItLeavesTheHand) {
    WeaponRange r;
    r.draw_first_slot();
    r.world->input().tap_button("ThrowGrenade");
    Entity* grenade = nullptr;
    for (int frame = 0; frame < 100 && !grenade; ++frame) {
        r.frames(1);
        grenade = r.world->first_tagged("Grenade");
    }
    ASSERT_NE(grenade, nullptr);
    engine::Ref<Entity> alive(grenade);
    double released = r.now();
    while (alive && r.now() < released + 5) r.frames(1);
    EXPECT_FALSE(alive);
    // It goes off in the frame in which its 3 s run out (frame times do not add up to 3 exactly).
    EXPECT_GE(r.now() - released, 3.0 - 1e-4);
    EXPECT_LE(r.now() - released, 3.0 + frame_time + 1e-4);
    EXPECT_NE(r.world->first_tagged("Explosion"), nullptr);
}

}  // namespace
