// The kit's flame thrower in a weapon slot: it burns only while the trigger is held, the fuel
// lasts and nothing else holds it back; the fuel falls by rate × time and never below 0; flame,
// particles and sound stop in the frame the trigger is let go or the fuel runs out; the HUD shows
// the fuel; draw, put away and the grenade throw hold the flame back; a missing part is reported.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/kit/flame_rig.h"
#include "platform/physics/physics_fixture.h"

namespace {

using namespace flame_test;

constexpr float frame = 0.02f;

struct Flamer : FlameRig {
    Flamer() { settle(); }
    void frames(int n) { world->step_frames(n, frame); }
    // Everything that makes up the flame is on (or off) together.
    void expect_burning(bool on) const {
        EXPECT_EQ(flamer->burning(), on);
        EXPECT_EQ(cone->is_on(), on);
        EXPECT_EQ(flames->is_emitting(), on);
        EXPECT_EQ(roar->is_playing(), on);
    }
};

TEST(FlameThrower, BurnsWhileHeldAndStopsInTheFrameItIsLetGo) {
    Flamer f;
    f.frames(5);
    f.expect_burning(false);
    EXPECT_FLOAT_EQ(f.flamer->ammo, 100);

    f.hold_trigger();
    f.frames(1);
    f.expect_burning(true);
    EXPECT_TRUE(f.roar->loop);
    f.frames(49);  // one second of burning in all, twice the sound clip: it loops
    f.expect_burning(true);
    EXPECT_NEAR(f.flamer->ammo, 100 - 10 * 50 * frame, 1e-3);
    // The cone burns the victim from the frame after it came on: 49 physics steps.
    EXPECT_NEAR(f.victim->health, 1e6f - 100 * frame * 49, 0.05f);

    f.release_trigger();
    f.frames(1);
    f.expect_burning(false);
    float fuel = f.flamer->ammo;
    float health = f.victim->health;
    f.frames(10);
    EXPECT_FLOAT_EQ(f.flamer->ammo, fuel);
    EXPECT_FLOAT_EQ(f.victim->health, health);

    // A second burst, this time from the touch button.
    f.world->touch().hold("Shoot");
    f.frames(10);
    f.expect_burning(true);
    EXPECT_NEAR(f.flamer->ammo, fuel - 10 * 10 * frame, 1e-3);
    EXPECT_LT(f.victim->health, health);
    f.world->touch().release("Shoot");
    f.frames(1);
    f.expect_burning(false);
}

TEST(FlameThrower, TheFuelRunsOutAtZeroAndTheFlameStopsInThatFrame) {
    const struct {
        float fuel;
        int frames_burning;  // frames with the flame on before it runs out
    } cases[] = {{0.05f, 0}, {0.9f, 4}, {0.0f, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.fuel);
        Flamer f;
        f.flamer->ammo = c.fuel;
        f.hold_trigger();
        for (int i = 0; i < c.frames_burning; ++i) {
            f.frames(1);
            f.expect_burning(true);
        }
        f.frames(1);
        f.expect_burning(false);
        EXPECT_FLOAT_EQ(f.flamer->ammo, 0);
        f.frames(20);
        f.expect_burning(false);
        EXPECT_FLOAT_EQ(f.flamer->ammo, 0);
        EXPECT_EQ(f.selector->currentammo, 0);
        EXPECT_EQ(f.selector->totalammo, 0);
    }
}

TEST(FlameThrower, TheHudShowsTheFuelRoundedUpEveryFrame) {
    const struct {
        float fuel;
        int shown;
    } cases[] = {{36.2f, 37}, {37.0f, 37}, {0.01f, 1}, {0.0f, 0}, {250.0f, 250}};
    Flamer f;
    f.selector->canswitch = true;
    f.pc->canclimb = true;
    for (auto c : cases) {
        SCOPED_TRACE(c.fuel);
        f.flamer->ammo = c.fuel;
        f.frames(1);
        EXPECT_EQ(f.selector->currentammo, c.shown);
        EXPECT_EQ(f.selector->totalammo, c.shown);
    }
    // It has no reload, so it never takes switching or climbing away.
    EXPECT_TRUE(f.selector->canswitch);
    EXPECT_TRUE(f.pc->canclimb);
}

TEST(FlameThrower, NoFlameWhileDrawnPutAwayRunningOrLoweredForAGrenade) {
    Flamer f;
    f.hold_trigger();
    f.frames(1);
    f.expect_burning(true);

    // Put away: the hide clip plays and the flame goes at once; then the slot deactivates it.
    f.flamer->entity().send_down("doRetract");
    f.expect_burning(false);
    f.frames(3);
    f.expect_burning(false);
    f.flamer->entity().set_active(false);
    f.frames(5);
    float fuel = f.flamer->ammo;

    // Drawn again: nothing while the ready clip plays, then it burns.
    f.flamer->entity().set_active(true);
    f.flamer->entity().send_down("doNormal");
    f.frames(5);
    f.expect_burning(false);
    EXPECT_FLOAT_EQ(f.flamer->ammo, fuel);
    f.frames(20);
    f.expect_burning(true);

    // Running.
    f.pc->running = true;
    f.frames(1);
    f.expect_burning(false);
    f.pc->running = false;
    f.frames(1);
    f.expect_burning(true);

    // A grenade throw lowers it for the thrower's "throwAnim" (0.8 s).
    f.world->input().hold_button("ThrowGrenade");
    f.frames(1);
    f.world->input().release_button("ThrowGrenade");
    EXPECT_TRUE(f.flamer->lowered());
    EXPECT_TRUE(f.thrower->active_self());
    f.frames(10);
    f.expect_burning(false);
    f.frames(35);
    EXPECT_FALSE(f.flamer->lowered());
    EXPECT_FALSE(f.thrower->active_self());
    f.frames(1);
    f.expect_burning(true);

    // The on-screen grenade control throws the same way, once at a time.
    f.flamer->entity().send_message("granat");
    f.frames(1);
    EXPECT_TRUE(f.flamer->lowered());
    f.expect_burning(false);
    f.frames(20);
    f.flamer->granat();
    f.frames(21);
    EXPECT_FALSE(f.flamer->lowered());
    EXPECT_FALSE(f.thrower->active_self());
}

TEST(FlameThrower, AMissingPartIsReportedOnceAndItStaysCold) {
    const char* const parts[] = {"player", "flame", "flame_particles", "flame_sound"};
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        FlameRig f;
        FlameThrower* t = f.flamer;
        if (std::string(part) == "player") t->player = nullptr;
        if (std::string(part) == "flame") t->flame = nullptr;
        if (std::string(part) == "flame_particles") t->flame_particles = nullptr;
        if (std::string(part) == "flame_sound") t->flame_sound = nullptr;
        f.settle();
        f.hold_trigger();
        f.world->step_frames(10, frame);
        t->entity().send_down("doNormal");
        f.world->step_frames(30, frame);
        EXPECT_FALSE(t->burning());
        EXPECT_FALSE(f.cone->is_on());
        EXPECT_FLOAT_EQ(t->ammo, 100);
        EXPECT_FLOAT_EQ(f.victim->health, 1e6f);
        EXPECT_EQ(physics_test::errors_mentioning(*f.world, "field \"" + std::string(part) + "\""),
                  1u);
        EXPECT_EQ(
            physics_test::errors_mentioning(*f.world, "FlameThrower on \"Player/flamethrower\""),
            1u);
    }
}

}  // namespace
