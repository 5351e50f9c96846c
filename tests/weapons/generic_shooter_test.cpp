// The reference firearm through the loop: reloads, empty clicks, the pace of shots, running,
// aiming spread and grenade throws.
#include "weapon_rig.h"

namespace {

using engine::Entity;
using weapon_test::Rig;

TEST(GenericShooterTest, AReloadWithAShortReserveTakesWhatIsLeft) {
    Rig rig;
    // Both counts are set before settle(), so the reload has already run when the checks start: it
    // wants 20 rounds, finds 7, loads those and leaves the reserve at 0.
    rig.gun->currentammo = 0;
    rig.gun->ammo = 7;
    rig.settle();
    EXPECT_EQ(rig.gun->currentammo, 7);
    EXPECT_EQ(rig.gun->ammo, 0);
    // The amount to load must read the full 20 again after a reload that could supply only 7, or
    // the shortage would carry over into later reloads.
    EXPECT_EQ(rig.gun->ammoToReload, 20);
    EXPECT_EQ(rig.selector->currentammo, 7);
    EXPECT_EQ(rig.selector->totalammo, 0);
}

TEST(GenericShooterTest, AReloadLocksSwitchingClimbingAndAimingForItsLength) {
    Rig rig;
    rig.settle();
    // With the draw over, an empty weapon starts its reload on the very next frame, which is why a
    // single step is enough to see all the locks.
    rig.gun->currentammo = 0;
    rig.world->step();
    EXPECT_TRUE(rig.gun->isreloading);
    EXPECT_FALSE(rig.selector->canswitch);
    EXPECT_FALSE(rig.pc->canclimb);
    EXPECT_FALSE(rig.gun->canaim);
    // At 60 frames per second this is just over a second, enough to outlast the reload and see
    // every lock released.
    rig.world->step_frames(61);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);
    EXPECT_TRUE(rig.gun->canaim);
}

TEST(GenericShooterTest, TheShotThatEmptiesTheWeaponReloadsOnlyAfterTheShotAnimation) {
    Rig rig;
    rig.settle();
    rig.gun->currentammo = 1;
    rig.gun->ammo = 30;
    rig.world->input().hold_button("Jump");
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_FALSE(rig.gun->isreloading);
    // 0.22 s at speed 1.1 is 0.2 s: about twelve frames at 60 per second.
    int frames = 0;
    // The limit of 100 frames ends the loop if the animation never stops; the frame count checked
    // below then fails the test.
    while (rig.anim->is_playing("fire") && frames < 100) {
        EXPECT_FALSE(rig.gun->isreloading);
        rig.world->step();
        ++frames;
    }
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 13);
    EXPECT_FALSE(rig.gun->isreloading);
    rig.world->step();  // the first frame after the animation
    EXPECT_TRUE(rig.gun->isreloading);
    // The rounds move when the reload starts, not when it ends: isreloading is still true, yet 20
    // of the 30 are in the weapon and 10 remain.
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_EQ(rig.gun->ammo, 10);
}

TEST(GenericShooterTest, ShotsArePacedByTheShotAnimation) {
    Rig rig;
    rig.settle();
    // A hundred rounds keep a reload from interrupting the count: shots fall on frames 1, 14, 27,
    // 40 and 53, and the sixth would come on frame 66.
    rig.gun->currentammo = 100;
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(60);
    // One shot every 13 frames (12 of animation, then the frame that fires again).
    EXPECT_EQ(100 - rig.gun->currentammo, 5);
    EXPECT_LT(rig.target->health, 1e6f);
}

TEST(GenericShooterTest, AnEmptyWeaponClicks) {
    Rig rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.settle();
    // The touch trigger clicks every frame.
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(3);
    EXPECT_EQ(rig.sounds->one_shots().size(), 3u);
    rig.world->touch().release("Shoot");
    // The touch clicks have to die away first, because the check on "Jump" depends on a silent
    // source.
    rig.world->step_frames(20);
    EXPECT_FALSE(rig.sounds->is_playing());
    // "Jump" clicks only while the source is silent.
    rig.world->input().hold_button("Jump");
    // The first frame clicks, and the next two find that click still playing, so one sound is
    // expected where the touch trigger gave three.
    rig.world->step_frames(3);
    EXPECT_EQ(rig.sounds->one_shots().size(), 1u);
    EXPECT_EQ(rig.gun->currentammo, 0);
}

TEST(GenericShooterTest, NoShotsWhileRunningAndTheModelIsPitched) {
    Rig rig;
    rig.settle();
    rig.pc->running = true;
    // Aiming is requested as well, so that the spread check shows running winning over it.
    rig.gun->aijm = true;
    rig.world->input().hold_button("Jump");
    rig.world->step_frames(60);
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_FLOAT_EQ(rig.gun->wantedrotation.x, rig.gun->runXrotation);
    EXPECT_NEAR(rig.gun->entity().local_euler_angles().x, 20, 0.5f);
    EXPECT_FLOAT_EQ(rig.gun->inaccuracy, rig.gun->spreadNormal);  // stays at the hip
}

TEST(GenericShooterTest, AimingNarrowsTheSpreadOfTheNextShotAndZooms) {
    Rig rig;
    rig.settle();
    EXPECT_FLOAT_EQ(rig.firer->spread, rig.gun->spreadNormal);
    rig.gun->aim1();
    rig.world->step();
    EXPECT_FLOAT_EQ(rig.firer->spread, rig.gun->spreadAim);
    // The spread changes within one frame, but the camera closes in on its field of view gradually
    // and gets three seconds here.
    rig.world->step_frames(180);
    EXPECT_NEAR(engine::main_camera(*rig.world)->field_of_view, rig.gun->aimFOV, 0.1f);
    rig.gun->entity().set_active(false);
    rig.gun->aim1();  // an inactive weapon ignores the aim control
    EXPECT_TRUE(rig.gun->aijm);
}

TEST(GenericShooterTest, ShootingStillWorksWhileLoweredForAGrenade) {
    Rig rig;
    rig.settle();
    rig.gun->granat();
    EXPECT_TRUE(rig.gun->retract);
    EXPECT_TRUE(rig.thrower->active_self());
    rig.world->input().hold_button("Jump");
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, 19);
    rig.world->input().release_button("Jump");
    // Fifty frames are about 0.83 s, just past the throw, after which the weapon comes back up and
    // the thrower is switched off.
    rig.world->step_frames(50);  // the 0.8 s throw
    EXPECT_FALSE(rig.gun->retract);
    EXPECT_FALSE(rig.thrower->active_self());
}

TEST(ThrowGrenadeTest, OneThrowAtATimeAndNoGrenadeIfTheThrowerGoesFirst) {
    Rig rig;
    Entity* grenade = rig.world->create_template_object("grenade");
    grenade->set_tag("Grenade");
    auto* thrower = rig.thrower->find_component<player::throwgrenade>();
    thrower->projectile = grenade;
    thrower->ejectdelay = 0.5f;
    rig.thrower->set_active(true);
    rig.world->step();
    rig.thrower->send_message("throwstuff");
    rig.thrower->send_message("throwstuff");  // still playing: ignored
    // The 0.5 s delay is 30 frames, so the first grenade is out by now, and a second one would
    // show if the repeated message had counted.
    rig.world->step_frames(35);
    EXPECT_EQ(rig.world->all_tagged("Grenade").size(), 1u);

    rig.world->step_frames(30);
    thrower->ejectdelay = 2;  // longer than the throw animation lasts
    rig.thrower->send_message("throwstuff");
    rig.world->step_frames(48);
    rig.thrower->set_active(false);
    rig.thrower->set_active(true);
    // With the 48 frames before it this makes 2.8 s, past the 2 s delay, so a throw that survived
    // the switch-off would appear as a second grenade.
    rig.world->step_frames(120);
    EXPECT_EQ(rig.world->all_tagged("Grenade").size(), 1u);
}

}  // namespace

namespace {

TEST(GenericShooterSetupTest, AMissingReferenceIsReportedOnceAndTheWeaponStaysUnusable) {
    // The field name serves both as the text expected in the log and as the label of a failure.
    struct Case {
        const char* field;
        void (*break_it)(Rig&);
    };
    const Case cases[] = {
        {"rayfirer", [](Rig& r) { r.gun->rayfirer = nullptr; }},
        {"player", [](Rig& r) { r.gun->player = nullptr; }},
        {"fireAudioSource", [](Rig& r) { r.gun->fireAudioSource = nullptr; }},
        {"reloadAnim", [](Rig& r) { r.gun->reloadAnim = nullptr; }},
        // A clip the weapon's animation player does not hold.
        {"fireAnim", [](Rig& r) { r.gun->fireAnim = r.clip("elsewhere", 0.5f); }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh rig, so the log holds the errors of that one missing reference.
        Rig rig;
        c.break_it(rig);
        rig.world->input().hold_button("Jump");
        rig.settle();
        // Drawing the weapon again must neither report the error a second time nor let the held
        // "Jump" fire one of the 20 rounds.
        rig.gun->entity().send_down("doNormal");
        rig.world->step_frames(30);
        EXPECT_EQ(rig.gun->currentammo, 20) << c.field;
        EXPECT_EQ(rig.world->log().count(engine::LogLevel::error), 1u) << c.field;
        EXPECT_TRUE(rig.world->log().contains("\"" + std::string(c.field) + "\"")) << c.field;
        EXPECT_TRUE(rig.world->log().contains("arms@pistol")) << c.field;
    }
}

}  // namespace

namespace {

TEST(GenericShooterTest, AReserveRefilledWhileTheTriggerClicksReloadsAndNeverShootsEmpty) {
    Rig rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(3);
    EXPECT_FALSE(rig.gun->canreload);
    rig.gun->ammo = 30;  // an ammunition box while the trigger is held
    rig.world->step_frames(2);
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_EQ(rig.gun->ammo, 10);
    // The trigger stays held: 20 rounds at 13 frames a shot take 260 frames, so even after the
    // one-second reload the weapon runs empty within these 400.
    for (int i = 0; i < 400; ++i) {
        rig.world->step();
        ASSERT_GE(rig.gun->currentammo, 0) << "frame " << i;
    }
}

TEST(GenericShooterTest, AReloadCutOffByAPutAwayLeavesNothingLocked) {
    Rig rig;
    rig.settle();
    rig.gun->currentammo = 0;
    rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    // No frame is stepped before the checks, so the locks have to be released by the switch-off
    // itself.
    rig.gun->entity().set_active(false);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);
    rig.gun->entity().set_active(true);
    rig.gun->entity().send_down("doNormal");
    rig.world->step_frames(30);
    rig.world->input().hold_button("Jump");
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, 19);  // drawn again, it shoots
}

}  // namespace
