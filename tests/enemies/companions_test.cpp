// The small companions: the test shooter's ball from the screen centre, gravity on a character
// controller, and the empty adapter's one field.
#include <gtest/gtest.h>

#include "enemies/character_mover.h"
#include "enemies/shooter.h"
#include "platform/ai/projectile.h"
#include "platform/render/camera.h"
#include "support/test_world.h"

namespace {

// The shooter sits on an object of its own and is given no camera, so the ball's place and
// direction have to come from the tagged "Eye".
TEST(Shooter, APressFiresOneMarkedBallFromTheCameraAhead) {
    auto world = testing_support::quiet_world();
    engine::Entity* eye = world->create_object("Eye");
    eye->set_tag("MainCamera");
    eye->set_position({0, 2, 0});
    eye->add_component<engine::Camera>();
    world->create_object("Gun")->add_component<enemies::Shooter>();
    world->step();
    EXPECT_TRUE(world->all_tagged("Respawn").empty());
    world->input().tap_button("Fire1");
    world->step();
    // A second frame after the tap shows that one press gives one ball, not one for each frame.
    world->step();
    auto balls = world->all_tagged("Respawn");
    ASSERT_EQ(balls.size(), 1u);
    engine::Entity* ball = balls.front();
    EXPECT_NE(ball->find_component<engine::ai::ProjectileMarker>(), nullptr);
    EXPECT_NE(ball->find_component<engine::Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(ball->local_scale().x, 0.25f);
    float z = ball->position().z;
    EXPECT_GT(z, 0.9f);
    // Ten frames are a sixth of a second, so gaining more than 2 units takes an average speed
    // above 12 units a second.
    world->step_frames(10);
    EXPECT_GT(ball->position().z, z + 2);  // pushed off along the view
}

TEST(CharacterMover, GravityPullsTheControllerDownAndLeavesTheRestAlone) {
    auto world = testing_support::quiet_world();
    engine::Entity* body = world->create_object("Body");
    body->set_position({0, 50, 0});
    body->add_component<engine::CharacterController>();
    auto* mover = body->add_component<enemies::CharacterMover>();
    world->step();
    // One second of falling with nothing below. A final speed of 20 means a pull of 20 units per
    // second squared, and so a drop of about 10, from 50 to 40. Adding the speed up frame by frame
    // gives nearer 10.17 than 10, which the position's margin of 0.6 allows for.
    world->step_frames(60);
    EXPECT_NEAR(mover->moveDirection.y, -20, 0.5f);
    EXPECT_NEAR(body->position().y, 40, 0.6f);  // half of g t squared
    EXPECT_FLOAT_EQ(body->position().x, 0);
    EXPECT_FLOAT_EQ(body->position().z, 0);
}

}  // namespace
