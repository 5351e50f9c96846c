// Look, recoil and sway on the test range: pitch limits and the recoil the clamp takes back,
// aim sensitivity on both axes, the weapon roll and its dead zone, the positional bob and the
// camera's head-bob.
#include <cmath>

#include "player/range_fixture.h"

using namespace range_test;

// Mouse 100 turns the view by 100 x 6 x 0.5 x 0.02 = 6 degrees a frame, so 30 frames would reach
// 180 and the limit of 70 is met on the twelfth. The camera's real direction is checked as well as
// the stored angle, since one could be right without the other.
TEST(PlayerLook, PitchStopsAtItsLimits) {
    for (float dir : {1.0f, -1.0f}) {
        Range r;
        r.world->input().set_axis("Mouse Y", 100 * dir);
        r.frames(30);
        EXPECT_EQ(r.pitch->rotationY, 70 * dir);
        Vec3 f = r.camera->forward();
        EXPECT_NEAR(std::asin(f.y) * engine::rad_to_deg, 70 * dir, 0.01f);
    }
}

TEST(PlayerLook, RecoilAtTheTopIsUndoneByTheNextClamp) {
    Range r;
    r.world->input().set_axis("Mouse Y", 100);
    r.frames(30);
    ASSERT_EQ(r.pitch->rotationY, 70);
    // The mouse is stilled so that only the recoil changes the angle. It adds 0.02 x 30 x 20 = 12
    // degrees and leaves 82 until the next frame pulls it back to 70.
    r.world->input().set_axis("Mouse Y", 0);
    r.camera->send_message("dorecoil", 30.0f, engine::Require::yes);
    // At once, by frame time x recoil x 20, unclamped.
    EXPECT_NEAR(r.pitch->rotationY, 70 + frame_time * 30 * 20, 1e-3f);
    r.frames(1);
    EXPECT_EQ(r.pitch->rotationY, 70);
}

TEST(PlayerLook, ADamageHitKicksTheView) {
    Range r;
    r.pc->ARpoints = 0;
    r.player->send_message("Damage", 90.0f, engine::Require::yes);
    // No frame runs between the hit and the check, so the kick is applied within the message
    // itself. It is 12 degrees, the same as a recoil of 30.
    EXPECT_NEAR(r.pitch->rotationY, frame_time * 30 * 20, 1e-3f);
}

TEST(PlayerLook, AimingDividesLookSpeedByThreeOnBothAxes) {
    // Measures one run of ten frames on a fresh range. The button is held before the first frame,
    // so no frame turns at the unaimed speed.
    auto turn = [](bool aim) {
        Range r;
        if (aim) r.world->input().hold_button("Aim");
        r.world->input().set_axis("Mouse X", 1);
        r.world->input().set_axis("Mouse Y", 1);
        float yaw0 = r.player->local_euler_angles().y;
        r.frames(10);
        // The difference is taken as an angle, so a turn across the 0/360 seam still comes out
        // small.
        float yaw = engine::delta_angle(yaw0, r.player->local_euler_angles().y);
        return std::make_pair(yaw, r.pitch->rotationY);
    };
    auto [yaw_normal, pitch_normal] = turn(false);
    auto [yaw_aim, pitch_aim] = turn(true);
    // Mouse 1 x sensitivity 6 x smooth 0.5 x 0.02 s per frame.
    EXPECT_NEAR(yaw_normal, 10 * 6 * 0.5f * frame_time, 1e-3f);
    EXPECT_NEAR(pitch_normal, 10 * 6 * 0.5f * frame_time, 1e-3f);
    // Ten frames turn 0.6 degrees normally and 0.2 when aiming. Multiplying the aimed turn by 3
    // must give the normal one.
    EXPECT_NEAR(yaw_aim * 3, yaw_normal, 1e-3f);
    EXPECT_NEAR(pitch_aim * 3, pitch_normal, 1e-3f);
}

TEST(PlayerLook, TheBodyOnlyTurnsAboutTheVertical) {
    Range r;
    // Starts with the body tipped about all three axes. One frame has to level x and z and keep
    // the heading of 30, or the walking player would lean.
    r.player->set_euler_angles({20, 30, 10});
    r.frames(1);
    Vec3 e = r.player->local_euler_angles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_NEAR(e.y, 30, 0.01f);
    EXPECT_TRUE(r.world->input().pointer_locked());
}

TEST(PlayerSway, StrafingRollsTheWeaponsTowardsTheirTarget) {
    struct Case {
        bool aim;
        float expected;
    };
    // The roll is the sideways speed times the current sway. Strafing at 8 gives 8 x 10 = 80, and
    // aiming lowers the sway to 4, so 8 x 4 = 32.
    for (Case c : {Case{false, 80}, Case{true, 32}}) {
        Range r;
        if (c.aim) r.world->input().hold_button("Aim");
        r.stick(1, 0);
        r.frames(60);
        EXPECT_NEAR(r.sway->currentrotation, c.expected, 0.2f) << c.aim;
        EXPECT_NEAR(r.sway->currentsway, c.aim ? 4.0f : 10.0f, 1e-4f);
        // The holder's roll has followed its target.
        Vec3 up = r.holder->local_rotation() * Vec3::up();
        // Reads the roll back from where the holder's up axis points. The tolerance is wider than
        // for currentrotation because the holder only follows that value.
        EXPECT_NEAR(std::atan2(-up.x, up.y) * engine::rad_to_deg, c.expected, 0.5f) << c.aim;
    }
}

TEST(PlayerSway, RunningNeverCountsAsAiming) {
    Range r;
    r.world->input().hold_button("Aim");
    r.world->input().hold_button("Fire2");
    r.stick(0, 1);
    r.frames(10);
    // Without this the test would prove nothing: both buttons are held, and the sway must stay at
    // 10, not drop to the 4 of aiming, because the player is running.
    ASSERT_TRUE(r.pc->running);
    EXPECT_EQ(r.sway->currentsway, 10.0f);
    EXPECT_EQ(r.sway->currentbob, 1.0f);
}

TEST(PlayerSway, SidewaysSpeedOfTwoTenthsOrLessGivesNoRoll) {
    // The sway reads the player's sideways speed; a player object without a controller keeps
    // whatever speed it is given.
    struct Case {
        float sideways, roll;
    };
    // The dead zone is a cut-off and is not subtracted: 0.2 gives nothing, while 0.21 gives the
    // full 0.21 x 10 = 2.1. Both signs are covered.
    const Case cases[] = {{0.2f, 0}, {-0.2f, 0}, {0.19f, 0}, {0.21f, 2.1f}, {-0.25f, -2.5f}, {3, 30}};
    for (const Case& c : cases) {
        Range r;
        r.player->find_component<engine::CharacterController>()->set_enabled(false);
        engine::Entity* stand_in = r.world->create_object("Stand-in");
        auto* pc = stand_in->add_component<player::playercontroller>();
        r.sway->player = stand_in;
        r.frames(1);
        pc->localvelocity = {c.sideways, 0, 0};
        r.frames(1);
        // The stand-in's own step leaves its speed alone without a controller.
        EXPECT_EQ(pc->localvelocity.x, c.sideways);
        EXPECT_NEAR(r.sway->currentrotation, c.roll, 1e-4f) << c.sideways;
    }
}

TEST(PlayerSway, TheHolderBobsWhileWalkingAndRestsWhenStanding) {
    Range r;
    Vec3 rest = r.sway->startPosition;
    EXPECT_EQ(rest, (Vec3{0.25f, -0.3f, 0.5f}));
    r.stick(0, 1);
    float furthest = 0;
    for (int i = 0; i < 60; ++i) {
        r.frames(1);
        // Keeps the largest distance over the whole walk, as a bob passes close to the rest
        // position again and again and a single frame could catch it there.
        furthest = std::max(furthest, distance(r.holder->local_position(), rest));
    }
    EXPECT_GT(furthest, 0.05f);
    EXPECT_LT(furthest, 0.35f);
    r.stick(0, 0);
    r.frames(30);
    EXPECT_NEAR(distance(r.holder->local_position(), rest), 0.0f, 1e-4f);
    // The step counter is back at zero, so the next walk begins its bob from the start.
    EXPECT_EQ(r.sway->headbobStepCounter, 0.0f);
}

TEST(PlayerSway, ALandingDipsTheWeaponsOnTheirSpring) {
    Range r;
    r.place({10, 0, 6});  // towards the pit
    r.stick(0, 1);
    // Twenty frames at speed 8 cover about 20 x 0.02 x 8 = 3.2 units, enough to get over the edge.
    // The stick is then released and the fall happens during the loop.
    r.frames(20);
    r.stick(0, 0);
    float lowest = 0;
    for (int i = 0; i < 60; ++i) {
        r.frames(1);
        // The spring swings back after the landing, so the lowest point is recorded as it goes by.
        // It must be a visible dip, yet no deeper than 0.3.
        lowest = std::min(lowest, r.sway->springPos);
    }
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GE(lowest, -0.3f);
}

TEST(PlayerHeadBob, BobsOnTheGroundOnlyAndEasesOut) {
    Range r;
    r.stick(0, 1);
    bool moved = false;
    for (int i = 0; i < 40; ++i) {
        r.frames(1);
        // Remembers any movement seen, since the offset can be near zero in the one frame a later
        // check would look at.
        moved = moved || r.bob->offset().length() > 0.01f;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(r.bob->bobbing());
    EXPECT_LE(std::fabs(r.bob->offset().y), r.bob->bob_height + 1e-5f);
    r.stick(0, 0);
    r.frames(30);
    EXPECT_FALSE(r.bob->bobbing());
    // Exact equality is meant: after easing out the offset must end at zero, not merely near it,
    // or the camera would keep a small error.
    EXPECT_EQ(r.bob->offset(), (Vec3{}));
    // The camera is back at its standing height.
    r.frames(100);
    // The camera closes 4 x 0.02 = 8 percent of its gap each frame. After 100 frames about 0.02
    // percent of it is left, well inside the tolerance.
    EXPECT_NEAR(r.camera->local_position().y, 1.75f, 2e-3f);
}

TEST(PlayerHeadBob, NoBobWhileClimbing) {
    Range r;
    r.place({11.4f, 1.0f, -7.0f});
    r.stick(0, 1);
    for (int i = 0; i < 40; ++i) {
        r.frames(1);
        // The ladder flag alone is not enough, because it is also set for a player standing at the
        // foot. Hidden weapons show that he is really climbing, so only those frames are checked.
        if (r.pc->climbladder && r.selector->hideweapons) {
            EXPECT_FALSE(r.bob->bobbing());
        }
    }
}
