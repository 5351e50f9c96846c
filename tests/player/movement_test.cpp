// Player movement on the test range: walking speed and direction, gravity and ground contact,
// the run button, steps and the pit, the camera height and the touch-control handlers.
#include <cmath>

#include "player/range_fixture.h"

using namespace range_test;

TEST(PlayerMovement, WalksAtRunSpeedWhateverTheStickDeflection) {
    const struct {
        float h, v;
    } cases[] = {{0, 1}, {0, 0.1f}, {0, 0.5f}, {0, -0.3f}, {1, 0}, {-0.05f, 0}, {1, 1}, {0.2f, -0.7f}, {-1, -1}};
    for (auto c : cases) {
        Range r;
        r.stick(c.h, c.v);
        r.frames(5);
        EXPECT_NEAR(r.horizontal_velocity().length(), 8.0f, 0.01f) << c.h << " " << c.v;
        Vec3 want = Vec3{c.h, 0, c.v}.normalized();
        Vec3 got = r.horizontal_velocity().normalized();
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.z, want.z, 1e-3f);
        EXPECT_FALSE(r.pc->running);
    }
}

TEST(PlayerMovement, StandsStillWithoutInput) {
    Range r;
    Vec3 at = r.player->position();
    r.frames(30);
    EXPECT_NEAR(distance(r.player->position(), at), 0.0f, 1e-3f);
    EXPECT_TRUE(r.pc->prevGrounded);
}

TEST(PlayerMovement, WalksAlongTheCamerasHeading) {
    Range r;
    r.place({0, 0, 0}, 90);  // body and camera turned to +x
    r.stick(0, 1);
    r.frames(10);
    Vec3 v = r.horizontal_velocity();
    EXPECT_NEAR(v.x, 8.0f, 0.01f);
    EXPECT_NEAR(v.z, 0.0f, 0.01f);
    EXPECT_NEAR(r.pc->forward.x, 1.0f, 1e-3f);
    EXPECT_NEAR(r.pc->right.z, -1.0f, 1e-3f);
    // Looking up or down does not tilt the walk.
    r.pitch->rotationY = 60;
    r.frames(5);
    EXPECT_NEAR(r.horizontal_velocity().length(), 8.0f, 0.01f);
    EXPECT_NEAR(r.pc->forward.y, 0.0f, 1e-4f);
}

TEST(PlayerMovement, LocalVelocityIsInThePlayersOwnAxes) {
    Range r;
    r.place({0, 0, 0}, 90);
    r.stick(1, 0);  // strafe right: towards -z when facing +x
    r.frames(5);
    EXPECT_NEAR(r.pc->localvelocity.x, 8.0f, 0.02f);
    EXPECT_NEAR(r.pc->localvelocity.z, 0.0f, 0.02f);
    EXPECT_NEAR(r.cc->velocity().z, -8.0f, 0.02f);
}

TEST(PlayerMovement, VerticalSpeedStartsAgainFromNothingOnTheGround) {
    Range r;
    r.frames(150);  // three seconds standing
    EXPECT_GE(r.pc->moveDirection.y, -r.pc->gravity * frame_time - 1e-4f);
    // Off the ledge after standing on it: the fall starts from rest.
    r.place({17, 3, -7});
    r.frames(50);
    EXPECT_NEAR(r.player->position().y, 3.0f, 0.02f);
    r.stick(0, -1);  // back towards the south edge of the ledge at z = -10
    int frames_to_edge = 0;
    while (r.player->position().y > 2.99f && frames_to_edge < 100) {
        r.frames(1);
        ++frames_to_edge;
    }
    r.stick(0, 0);
    r.frames(10);
    // Ten frames of free fall from rest with gravity 20 drop about 1.1; a stored speed would
    // have dropped the player far further.
    float dropped = 3.0f - r.player->position().y;
    EXPECT_GT(dropped, 0.5f);
    EXPECT_LT(dropped, 1.6f);
}

TEST(PlayerMovement, FallsIntoThePitAndLandsOnItsFloor) {
    Range r;
    r.place({10, 0, 6});
    r.stick(0, 1);
    r.frames(15);
    r.stick(0, 0);
    r.frames(60);
    EXPECT_NEAR(r.player->position().y, -4.0f, 0.03f);
    EXPECT_TRUE(r.cc->is_grounded());
    EXPECT_GT(r.player->position().z, 8.5f);
}

TEST(PlayerMovement, ClimbsTheLowStepButNotTheHighOne) {
    Range r;
    r.place({-4, 0, 2});
    r.stick(0, 1);
    r.frames(20);
    EXPECT_NEAR(r.player->position().y, 0.25f, 0.03f);
    r.place({-1, 0, 2});
    r.frames(20);
    EXPECT_NEAR(r.player->position().y, 0.0f, 0.03f);
    EXPECT_NEAR(r.player->position().z, 3.5f, 0.05f);
}

TEST(PlayerMovement, WalksUpTheRampOntoItsTop) {
    Range r;
    r.place({-10, 0, 0});
    r.stick(0, 1);
    r.frames(70);  // onto the platform at the top, short of its far edge
    EXPECT_NEAR(r.player->position().y, 8 * std::sin(20 * engine::deg_to_rad), 0.05f);
    EXPECT_TRUE(r.cc->is_grounded());
}

TEST(PlayerMovement, TheRunButtonSprintsForwardOnly) {
    Range r;
    r.stick(0, 1);
    r.frames(5);
    r.world->input().hold_button("Fire2");
    r.frames(5);
    EXPECT_TRUE(r.pc->running);
    EXPECT_NEAR(r.horizontal_velocity().length(), 12.0f, 0.02f);
    r.world->input().release_button("Fire2");
    r.frames(2);
    EXPECT_FALSE(r.pc->running);
    EXPECT_NEAR(r.horizontal_velocity().length(), 8.0f, 0.02f);
    // Strafing or backing off with the button held is a walk.
    r.world->input().hold_button("Fire2");
    r.stick(1, 0);
    r.frames(5);
    EXPECT_FALSE(r.pc->running);
    EXPECT_NEAR(r.horizontal_velocity().length(), 8.0f, 0.02f);
    // The run gate holds it back.
    r.stick(0, 1);
    r.pc->canrun = false;
    r.frames(5);
    EXPECT_FALSE(r.pc->running);
    EXPECT_NEAR(r.horizontal_velocity().length(), 8.0f, 0.02f);
}

TEST(PlayerMovement, CameraEasesToItsStandingHeight) {
    Range r;
    r.camera->set_local_position({0, 0.5f, 0});
    r.frames(1);
    // One frame of 0.02 s moves 4 x 0.02 of the way.
    EXPECT_NEAR(r.camera->local_position().y, 0.5f + (1.75f - 0.5f) * 0.08f, 1e-4f);
    EXPECT_NEAR(r.pc->cameranewpositionY, r.camera->local_position().y, 1e-6f);
    r.frames(200);
    EXPECT_NEAR(r.camera->local_position().y, 1.75f, 1e-3f);
}

TEST(PlayerMovement, TouchControlHandlers) {
    Range r;
    engine::TouchControls& touch = r.world->touch();
    r.player->send_message("TouchPadSwipe", true, engine::Require::yes);
    EXPECT_TRUE(touch.swipe_in("FreeLookTouchPad"));
    r.player->send_message("TouchPadSwipe", false, engine::Require::yes);
    EXPECT_FALSE(touch.swipe_in("FreeLookTouchPad"));
    r.player->send_message("fire", {}, engine::Require::yes);
    EXPECT_FALSE(touch.visible("Shoot"));
    r.player->send_message("noFire", {}, engine::Require::yes);
    EXPECT_TRUE(touch.visible("Shoot"));
    EXPECT_EQ(r.world->log().count(engine::LogLevel::error), 0u);
}

TEST(PlayerMovement, PausedTimeHoldsThePlayer) {
    Range r;
    r.stick(0, 1);
    r.frames(3);
    Vec3 at = r.player->position();
    r.world->set_time_scale(0);
    r.frames(10);
    EXPECT_EQ(r.player->position(), at);
    EXPECT_EQ(r.cc->velocity(), (Vec3{}));
}
