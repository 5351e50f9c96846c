// The kit's hit-scan firer: rays along the forward axis with spread, pushes, "Damage" upwards,
// impact effects by tag, and the fixed melee stroke.
#include <gtest/gtest.h>

#include "enemies/player_stats.h"
#include "platform/physics/physics_fixture.h"
#include "platform/kit/hitscan_firer.h"

namespace {

using namespace engine;
using physics_test::body;
using physics_test::box;

// Each test starts with a firer at the origin and a hit box 10 units ahead, a child of the object
// that holds the health. A drop in `stats->health` therefore shows both that a ray struck and that
// its damage travelled up to the parent.
class HitscanTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = physics_test::quiet_world();
        Entity* o = world->create_object("firer");
        firer = o->add_component<HitscanFirer>();
        // A target 10 units ahead whose parent keeps the score.
        Entity* parent = world->create_object("monster");
        stats = parent->add_component<enemies::PlayerStats>();
        stats->health = 10000;
        target = box(*world, "hitbox", {0, 0, 10}, {2, 2, 1});
        target->set_parent(parent);
        target->set_tag("flesh");
        // The tests step the world after placing or changing a collider and before firing, so the
        // rays meet its current state.
        world->step();
    }
    std::unique_ptr<World> world;
    HitscanFirer* firer = nullptr;
    enemies::PlayerStats* stats = nullptr;
    Entity* target = nullptr;
};

TEST_F(HitscanTest, EachRayHitsAndSendsDamageUpwards) {
    firer->projectile_count = 5;
    firer->spread = 0.05f;
    firer->damage = 20;
    firer->entity().send_message("fire");
    // Stops here on a wrong count, since an empty list would let the loop below pass without
    // checking a ray.
    ASSERT_EQ(firer->last_shots().size(), 5u);
    for (const auto& shot : firer->last_shots()) {
        EXPECT_TRUE(shot.hit);
        // The box is 1 deep and centred at 10, so its front face is at 9.5.
        EXPECT_NEAR(shot.point.z, 9.5f, 0.01f);  // the physics margin
        // The spread sits on the right and up axes; forward stays 1 (not normalised).
        EXPECT_FLOAT_EQ(shot.direction.z, 1.0f);
        EXPECT_LE(std::fabs(shot.direction.x), 0.05f);
        EXPECT_LE(std::fabs(shot.direction.y), 0.05f);
    }
    EXPECT_FLOAT_EQ(stats->health, 10000 - 5 * 20);
}

TEST_F(HitscanTest, RangeAndLayersLimitTheRays) {
    firer->spread = 0;
    // Half a unit short of the front face at 9.5.
    firer->range = 9;
    firer->fire();
    EXPECT_FALSE(firer->last_shots()[0].hit);
    firer->range = 100;
    // Only bit 3 is set, so the box is missed until it moves to layer 3.
    firer->layer_mask = 1 << 3;
    firer->fire();
    EXPECT_FALSE(firer->last_shots()[0].hit);
    target->set_layer(3);
    world->step();
    firer->fire();
    EXPECT_TRUE(firer->last_shots()[0].hit);
}

TEST_F(HitscanTest, ImpactEffectsFollowTheTagAndBodiesArePushed) {
    Entity* blood = world->create_template_object("blood");
    blood->set_tag("Effect");
    firer->impact_tags = {"concrete", "flesh"};
    // Paired by index with the tags: "flesh" is entry 1, which gives the blood.
    firer->impact_effects = {nullptr, blood};
    firer->spread = 0;
    firer->fire();
    auto effects = world->all_tagged("Effect");
    // The template carries the same tag but is not counted, so the one found is the spawned copy.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(effects[0]->position().z, 9.5f, 0.01f);
    target->set_tag("Untagged");
    firer->fire();
    // "Untagged" matches no entry, so the count stays at the first shot's one.
    EXPECT_EQ(world->all_tagged("Effect").size(), 1u);

    // Its near face at 4.5 puts it in front of the hit box, so it takes the next ray.
    Entity* crate = box(*world, "crate", {0, 0, 5}, {1, 1, 1});
    Rigidbody* rb = body(crate, 1, false);
    world->step();
    firer->force = 500;
    firer->fire();
    world->step_frames(3);
    EXPECT_GT(rb->velocity().z, 0.1f);
}

TEST_F(HitscanTest, MeleeReachesThreeUnits) {
    firer->damage = 35;
    target->set_position({0, 0, 3.6f});  // front face at 3.1: out of reach
    world->step();
    firer->entity().send_message("fireMelee");
    EXPECT_FALSE(firer->last_shots()[0].hit);
    // The front face is now at 2.9, just within reach.
    target->set_position({0, 0, 3.4f});
    world->step();
    firer->fireMelee();
    EXPECT_TRUE(firer->last_shots()[0].hit);
    // Only the second stroke landed, leaving 9965.
    EXPECT_FLOAT_EQ(stats->health, 10000 - 35);
}

}  // namespace
