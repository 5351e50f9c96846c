// Ladders on the test range: what the kit's ladder writes, climbing at climbspeed for any
// vertical input, the pull towards the ladder line and its dead zone, the ground at the foot,
// the reload lock, the weapon put away and the body turned to the ladder.
#include <cmath>

#include "platform/kit/ladder.h"
#include "player/range_fixture.h"

using namespace range_test;

namespace {

// The range's ladder line runs at x = 11.4, z = -7 from y = -0.6 to y = 3.2, against the
// ledge's west face; its foot stands in a trench with its floor at y = -0.6.
constexpr float line_x = 11.4f;
constexpr float line_z = -7.0f;

// Hangs the player on the ladder, off the ground, and lets the ladder see it.
void hang(Range& r, Vec3 feet) {
    r.stick(0, 0);
    r.place(feet, 0);
    r.frames(1);
}

}  // namespace

TEST(PlayerLadder, TheLadderWritesTheClimbersFields) {
    Range r;
    hang(r, {line_x, 1.0f, line_z});
    EXPECT_TRUE(r.pc->climbladder);
    EXPECT_EQ(r.pc->climbdirection, (Vec3{0, 1, 0}));
    EXPECT_NEAR(r.pc->ladderforward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(r.pc->ladderposition.x, line_x, 1e-4f);
    EXPECT_NEAR(r.pc->ladderposition.y, r.player->position().y, 0.05f);
    auto* ladder = r.world->find_path("Level/Range/Ladder")->find_component<engine::Ladder>();
    EXPECT_NEAR(ladder->point_at_height(10).y, 3.2f, 1e-4f);
    EXPECT_NEAR(ladder->point_at_height(-5).y, -0.6f, 1e-4f);
}

TEST(PlayerLadder, AnyVerticalInputClimbsAtClimbSpeed) {
    for (float v : {1.0f, 0.1f, 0.001f, -0.1f, -1.0f}) {
        Range r;
        hang(r, {line_x, 1.0f, line_z});
        r.stick(0, v);
        r.frames(2);
        float up = v > 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(r.pc->moveDirection.y, 2.0f * up, 0.05f) << v;
        EXPECT_NEAR(r.cc->velocity().y, 2.0f * up, 0.05f) << v;
        EXPECT_TRUE(r.selector->hideweapons) << v;
        EXPECT_FALSE(r.body_turn->enabled()) << v;
    }
}

TEST(PlayerLadder, PullsTowardsTheLadderLineWithADeadZone) {
    struct Case {
        float offset;
        bool pulled;
    };
    const Case cases[] = {{1.0f, true}, {0.3f, true}, {0.06f, true}, {0.04f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        Range r;
        hang(r, {line_x, 1.0f, line_z + c.offset});
        if (c.pulled) {
            EXPECT_NEAR(r.pc->addVector.length(), 1.0f, 1e-3f) << c.offset;
            EXPECT_NEAR(r.pc->addVector.z, -1.0f, 0.02f) << c.offset;
            EXPECT_NEAR(r.pc->moveDirection.length(), 2.0f, 1e-3f) << c.offset;
        } else {
            EXPECT_EQ(r.pc->addVector, (Vec3{})) << c.offset;
            EXPECT_EQ(r.pc->moveDirection, (Vec3{})) << c.offset;
        }
    }
}

TEST(PlayerLadder, ClimbsUpAndStepsOffOntoTheLedge) {
    Range r;
    r.place({8, 0, line_z}, 90);  // on the ground west of the trench, facing the ledge
    r.stick(0, 1);
    bool climbed = false;
    for (int i = 0; i < 250 && r.player->position().x < 13; ++i) {
        r.frames(1);
        climbed = climbed || r.selector->hideweapons;
    }
    EXPECT_TRUE(climbed);
    r.frames(30);
    EXPECT_GT(r.player->position().x, 12.3f);
    EXPECT_NEAR(r.player->position().y, 3.0f, 0.03f);
    EXPECT_FALSE(r.pc->climbladder);
    EXPECT_FALSE(r.selector->hideweapons);
    EXPECT_TRUE(r.body_turn->enabled());
}

TEST(PlayerLadder, OnTheGroundAtTheFootItWalks) {
    Range r;
    // Standing on the trench floor inside the volume.
    r.place({line_x, -0.6f, line_z});
    r.frames(5);
    ASSERT_TRUE(r.pc->climbladder);
    ASSERT_TRUE(r.cc->is_grounded());
    EXPECT_FALSE(r.selector->hideweapons);
    EXPECT_TRUE(r.body_turn->enabled());
    // Walking backwards out of the trench, then the first frame off the ground climbs.
    r.player->set_position({line_x, -0.5f, line_z});
    r.frames(1);  // the move of this frame leaves the ground: no contact below
    r.stick(0, 1);
    r.frames(1);
    EXPECT_TRUE(r.selector->hideweapons);
    EXPECT_NEAR(r.pc->moveDirection.y, 2.0f, 0.05f);
}

TEST(PlayerLadder, WithoutCanclimbThePlayerWalksWithTheWeaponOut) {
    Range r;
    r.pc->canclimb = false;
    hang(r, {line_x, 1.5f, line_z});
    r.stick(0, 1);
    r.frames(3);
    EXPECT_TRUE(r.pc->climbladder);
    EXPECT_FALSE(r.selector->hideweapons);
    EXPECT_TRUE(r.body_turn->enabled());
    EXPECT_LT(r.cc->velocity().y, 0.0f);  // gravity, not the ladder
    r.pc->canclimb = true;
    r.frames(2);
    EXPECT_TRUE(r.selector->hideweapons);
}

TEST(PlayerLadder, TurnsTheBodyToFaceTheLadderAndLooksOnlyUpAndDown) {
    Range r;
    hang(r, {line_x, 1.0f, line_z});
    r.world->input().set_axis("Mouse X", 1);
    r.world->input().set_axis("Mouse Y", 1);
    r.frames(60);
    // Faces +x, the ledge, whatever the mouse says.
    Vec3 f = r.player->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-3f);
    EXPECT_NEAR(r.pitch->rotationY, 60 * 6 * 0.5f * frame_time, 1e-3f);
}

TEST(PlayerLadder, LeavingTheVolumeClearsTheLadderFlag) {
    Range r;
    hang(r, {line_x, 1.0f, line_z});
    ASSERT_TRUE(r.pc->climbladder);
    r.place({0, 0, 0});
    r.frames(1);
    EXPECT_FALSE(r.pc->climbladder);
    EXPECT_FALSE(r.selector->hideweapons);
}
