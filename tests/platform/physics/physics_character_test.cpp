// The character controller: stopping at and sliding along walls, climbing steps and slopes up
// to its limits, falling off edges, its velocity and ground flag, and its indifference to rigid
// bodies.
#include <cmath>

#include "platform/physics/physics_fixture.h"

using namespace physics_test;
using engine::CharacterController;

namespace {

constexpr float step_time = 0.02f;

// Holds a world with one character in it. The world owns the player and its controller, so both
// pointers are good for as long as the Walker lives.
struct Walker {
    std::unique_ptr<engine::World> world = quiet_world();
    Entity* player = nullptr;
    CharacterController* cc = nullptr;

    explicit Walker(bool with_ground = true) {
        if (with_ground) box(*world, "Ground", {0, -0.5f, 0}, {60, 1, 60});
        player = world->create_object("Player");
        cc = player->add_component<CharacterController>();
        // Raises the capsule so that its feet are at the player's position: standing on the ground
        // reads as y = 0.
        cc->center = {0, 1, 0};
        // The first frame has no elapsed time. Spending it here gives the moves made by walk()
        // full frames of 0.02 s, which the velocity checks need.
        world->step(step_time);
    }

    // Moves by `motion` every frame, the way the player's step does.
    void walk(Vec3 motion, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->move(motion);
            world->step(step_time);
        }
    }

    // A slab whose top face rises at `degrees` along +z from the ground at z = `from`.
    void slope(float degrees, float from, float length = 8) {
        float a = degrees * engine::deg_to_rad;
        Entity* ramp = box(*world, "Ramp", {}, {6, 0.4f, length});
        // A negative turn about x lifts the +z end.
        ramp->set_euler_angles({-degrees, 0, 0});
        // The middle of the top face lies half the length up the incline. For 20 degrees from z =
        // 2 and length 8 that is y = 4 * sin 20 = 1.37 and z = 2 + 4 * cos 20 = 5.76.
        Vec3 top_centre{0, length / 2 * std::sin(a), from + length / 2 * std::cos(a)};
        // Steps back from the top face to the slab's centre by half its thickness, along the
        // slab's own axis, so the lower edge of the face meets the ground exactly at `from`.
        ramp->set_position(top_centre - ramp->rotation() * Vec3{0, 0.2f, 0});
    }
};

}  // namespace

TEST(PhysicsCharacter, StandsOnTheGroundAndReportsIt) {
    Walker w;
    w.walk({0, -0.1f, 0}, 10);
    EXPECT_TRUE(w.cc->is_grounded());
    EXPECT_NEAR(w.player->position().y, 0.0f, 0.03f);
    EXPECT_NEAR(w.cc->ground_normal().y, 1.0f, 1e-3f);
}

TEST(PhysicsCharacter, StopsAtAWall) {
    Walker w;
    box(*w.world, "Wall", {0, 2, 5}, {10, 4, 1});  // face at z = 4.5
    // 12 m are asked for, far more than there is room for. The capsule's radius of 0.5 stops it at
    // 4.5 - 0.5 = 4, and it must not end beyond that.
    w.walk({0, -0.05f, 0.2f}, 60);
    EXPECT_NEAR(w.player->position().z, 4.0f, 0.05f);
    EXPECT_LE(w.player->position().z, 4.0f);
    EXPECT_TRUE(w.cc->collision_flags() & engine::collided_sides);
    EXPECT_TRUE(w.cc->is_grounded());
    // Velocity reports motion made, not motion asked for, so it is zero against the wall.
    EXPECT_NEAR(w.cc->velocity().z, 0.0f, 0.01f);
}

TEST(PhysicsCharacter, SlidesAlongAWallItMeetsAtAnAngle) {
    Walker w;
    box(*w.world, "Wall", {0, 2, 5}, {60, 4, 1});
    // 80 moves ask for 8 m on both axes. The wall takes z from 4 onwards, while x has to arrive at
    // the full 8.
    w.walk({0.1f, -0.05f, 0.1f}, 80);
    EXPECT_NEAR(w.player->position().z, 4.0f, 0.05f);
    // The part of the motion along the wall is kept.
    EXPECT_NEAR(w.player->position().x, 8.0f, 0.1f);
}

TEST(PhysicsCharacter, ClimbsAStepUpToItsOffsetAndStandsOnIt) {
    struct Case {
        float step_height;
        bool climbs;
    };
    // The cases place the default step limit between 0.25 and 0.4.
    const Case cases[] = {{0.1f, true}, {0.25f, true}, {0.4f, false}, {0.6f, false}};
    for (const Case& c : cases) {
        Walker w;
        box(*w.world, "Step", {0, c.step_height / 2, 5}, {6, c.step_height, 4});  // from z = 3
        // 5 m of walking, enough to end on top of the step. A step too high holds the capsule at
        // its face, 3 - 0.5 = 2.5.
        w.walk({0, -0.05f, 0.1f}, 50);
        if (c.climbs) {
            EXPECT_NEAR(w.player->position().y, c.step_height, 0.03f) << c.step_height;
            EXPECT_GT(w.player->position().z, 4.5f) << c.step_height;
            EXPECT_TRUE(w.cc->is_grounded()) << c.step_height;
        } else {
            EXPECT_NEAR(w.player->position().y, 0.0f, 0.03f) << c.step_height;
            EXPECT_NEAR(w.player->position().z, 2.5f, 0.05f) << c.step_height;
        }
    }
}

TEST(PhysicsCharacter, WalksUpSlopesWithinTheLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // The default slope limit lies between 40 and 55 degrees.
    const Case cases[] = {{20, true}, {40, true}, {55, false}, {70, false}};
    for (const Case& c : cases) {
        Walker w;
        w.slope(c.degrees, 2);
        // 6 m forward with the ramp starting at 2 leaves about 4 m of climb, up to 4 * tan 20 =
        // 1.46 m on the gentlest slope, so 1 m is a fair mark for having climbed.
        w.walk({0, -0.2f, 0.1f}, 60);
        if (c.climbs) {
            EXPECT_GT(w.player->position().y, 1.0f) << c.degrees;
            EXPECT_TRUE(w.cc->is_grounded()) << c.degrees;
        } else {
            EXPECT_LT(w.player->position().y, 0.35f) << c.degrees;
            EXPECT_LT(w.player->position().z, 2.2f) << c.degrees;
        }
    }
}

TEST(PhysicsCharacter, WalksOffAnEdgeAndFalls) {
    Walker w;
    // The top is at y = 2 and the edge at z = 2. The capsule's radius keeps it supported a little
    // past the edge, until z = 2.5.
    box(*w.world, "Ledge", {0, 1, 0}, {4, 2, 4});
    w.player->set_position({0, 2, 0});
    w.walk({0, -0.05f, 0}, 3);
    EXPECT_TRUE(w.cc->is_grounded());
    EXPECT_NEAR(w.player->position().y, 2.0f, 0.03f);
    w.walk({0, -0.05f, 0.2f}, 15);  // off the edge at z = 2.5
    EXPECT_FALSE(w.cc->is_grounded());
    EXPECT_LT(w.player->position().y, 2.0f);
    // Up to 6 m downwards, more than the drop, so the ground is what ends the fall.
    w.walk({0, -0.2f, 0}, 30);
    EXPECT_TRUE(w.cc->is_grounded());
    EXPECT_NEAR(w.player->position().y, 0.0f, 0.03f);
}

TEST(PhysicsCharacter, VelocityIsTheMotionMadeOverTheFrameTime) {
    Walker w;
    w.walk({0.1f, -0.01f, 0}, 5);
    EXPECT_NEAR(w.cc->velocity().x, 0.1f / step_time, 1e-2f);
    // The downward 0.01 is blocked by the ground, so it does not count as velocity.
    EXPECT_NEAR(w.cc->velocity().y, 0.0f, 1e-2f);
    // Blocked: nothing made, nothing reported.
    box(*w.world, "Wall", {w.player->position().x + 0.55f, 1, 0}, {0.1f, 2, 4});
    w.walk({0.1f, -0.01f, 0}, 3);
    EXPECT_NEAR(w.cc->velocity().x, 0.0f, 1e-2f);
}

TEST(PhysicsCharacter, ClimbsStraightUpWithoutGroundAndStopsUnderACeiling) {
    Walker w(false);
    box(*w.world, "Ceiling", {0, 4.5f, 0}, {4, 1, 4});  // underside at y = 4
    // Asks for 4 m of climb. The capsule is 2 high, so its top meets the ceiling at 4 when the
    // feet are at y = 2.
    w.walk({0, 0.1f, 0}, 40);
    EXPECT_FALSE(w.cc->is_grounded());
    EXPECT_NEAR(w.player->position().y, 2.0f, 0.05f);
    EXPECT_TRUE(w.cc->collision_flags() & engine::collided_above);
}

TEST(PhysicsCharacter, PushesNothingAndIsNotPushed) {
    Walker w;
    Entity* crate = box(*w.world, "Crate", {0, 0.5f, 3}, {1, 1, 1});
    body(crate, 1);
    // Lets the crate settle before its position is noted, so that a later difference can be put
    // down to the character.
    w.world->step_frames(30, step_time);
    Vec3 crate_at = crate->position();
    w.walk({0, -0.05f, 0.1f}, 40);
    // The crate's near face is at z = 2.5, and the radius stops the character at 2.
    EXPECT_NEAR(w.player->position().z, 2.0f, 0.05f);
    EXPECT_NEAR(distance(crate->position(), crate_at), 0.0f, 0.01f);
    // A ball thrown at it bounces off; the controller stays where it stood.
    Vec3 stood = w.player->position();
    Entity* ball = sphere(*w.world, "Ball", stood + Vec3{-3, 1, 0}, 0.2f);
    // A heavy ball without gravity, aimed at the middle of the capsule, covers the gap in under
    // 0.2 s. No move is made meanwhile, so the position must stay exactly the same.
    body(ball, 5, false)->set_velocity({15, 0, 0});
    w.world->step_frames(30, step_time);
    EXPECT_EQ(w.player->position(), stood);
    EXPECT_LT(ball->position().x, stood.x);
}

TEST(PhysicsCharacter, RefusesANotANumberMotion) {
    Walker w;
    w.walk({0, -0.05f, 0}, 3);
    Vec3 at = w.player->position();
    w.cc->move({NAN, 0, 0});
    w.cc->move({0, INFINITY, 0});
    EXPECT_EQ(w.player->position(), at);
    EXPECT_EQ(errors_mentioning(*w.world, "CharacterController on \"Player\""), 2u);
    // A move that would end past the largest number leaves it where it stood.
    w.cc->move({3e38f, 0, 0});
    Vec3 far = w.player->position();
    // 3e38 fits in a float, but twice that does not: the sum would be infinite although the motion
    // itself is a valid number.
    w.cc->move({3e38f, 0, 0});
    EXPECT_EQ(w.player->position(), far);
    EXPECT_TRUE(std::isfinite(far.x));
    w.player->set_position(at);
    // Back at the start, three moves of 0.1 must cover nearly 0.3 m, which shows that the refused
    // moves left nothing behind in the controller.
    w.walk({0, -0.05f, 0.1f}, 3);
    EXPECT_GT(w.player->position().z, at.z + 0.25f);
}

TEST(PhysicsCharacter, MovingSettingsWithoutANumberNeverLoseThePlayer) {
    struct Case {
        const char* name;
        std::function<void(CharacterController&)> spoil;
    };
    const Case cases[] = {
        {"step offset", [](CharacterController& c) { c.step_offset = NAN; }},
        {"endless step offset", [](CharacterController& c) { c.step_offset = INFINITY; }},
        {"skin width", [](CharacterController& c) { c.skin_width = NAN; }},
        {"endless skin width", [](CharacterController& c) { c.skin_width = INFINITY; }},
        {"slope limit", [](CharacterController& c) { c.slope_limit = NAN; }},
        {"endless slope limit", [](CharacterController& c) { c.slope_limit = -INFINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        box(*w.world, "Wall", {0, 2, 5}, {10, 4, 1});  // face at z = 4.5
        w.walk({0, -0.05f, 0}, 3);
        // The setting is spoiled after the character has stood on the ground for three frames, so
        // the bad value meets a controller already in use.
        c.spoil(*w.cc);
        w.walk({0, -0.05f, 0.2f}, 60);
        Vec3 at = w.player->position();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        // Still on the ground, and not through the wall.
        EXPECT_NEAR(at.y, 0.0f, 0.05f);
        // The bound is the wall's face rather than the usual stopping place at 4, since how close
        // the character gets with a spoiled setting is left open.
        EXPECT_LT(at.z, 4.5f);
        EXPECT_TRUE(engine::raycast(*w.world, at + Vec3{0, 1, -3}, {0, 0, 1}));
    }
}
