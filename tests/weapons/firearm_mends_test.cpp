// Every firearm class through the loop in the three states where a firearm used to go wrong: a
// reserve refilled while the trigger clicks on an empty weapon, a shot asked of a weapon that
// holds no round, and a reload cut off by a put-away.
#include <string>

#include "weapon_rig.h"
#include "weapons/crossbow.h"
#include "weapons/generic_shooter.h"
#include "weapons/machinegun.h"
#include "weapons/minigun.h"
#include "weapons/pulser.h"
#include "weapons/revolver.h"
#include "weapons/rpg.h"
#include "weapons/shotgun.h"
#include "weapons/slugger.h"
#include "weapons/sniper.h"
#include "weapons/thumper.h"

namespace {

using namespace engine;
using weapon_test::PlayerRig;

// One rig for every firearm class: the weapon object gets each clip, sound and reference the
// class has a field for, so that its set-up check passes.
template <class W>
struct FirearmRig : PlayerRig {
    W* gun = nullptr;
    Entity* weapon = nullptr;
    Animation* anim = nullptr;
    AudioSource* sounds = nullptr;
    HitscanFirer* firer = nullptr;  // under the weapon; only a hit-scan class is wired to it

    FirearmRig() {
        weapon = weapon_object(
            "arms@test", {clip("fire", 0.22f), clip("reload", 1.0f), clip("ready", 0.3f),
                          clip("hide", 0.3f), clip("toreload", 0.5f), clip("reloadonce", 0.4f),
                          clip("reloadlast", 0.5f), clip("pump", 0.4f), clip("bolt", 0.5f)});
        anim = weapon->find_component<Animation>();
        sounds = weapon->add_component<AudioSource>();
        auto* shots = weapon->add_component<AudioSource>();
        firer = firer_under(weapon);

        gun = weapon->add_component<W>();
        W& g = *gun;
        g.myAudioSource = sounds;
        g.fireAudioSource = shots;
        g.emptySound = sound("empty", 0.1f);
        g.fireSound = sound("shot", 0.3f);
        g.readySound = sound("readyS", 0.2f);
        g.fireAnim = find("fire");
        g.readyAnim = find("ready");
        g.hideAnim = find("hide");
        g.player = player_object;
        g.grenadethrower = thrower;
        g.speed = 1;
        selector->canswitch = true;  // as the selector sets it before its first frame

        if constexpr (requires { g.reloadSound; }) g.reloadSound = sound("reloadS", 0.5f);
        if constexpr (requires { g.reloadAnim; }) g.reloadAnim = find("reload");
        if constexpr (requires { g.toreloadAnim; }) {
            g.toreloadAnim = find("toreload");
            g.reloadonceAnim = find("reloadonce");
            g.reloadlastAnim = find("reloadlast");
        }
        if constexpr (requires { g.pumpAnim; }) g.pumpAnim = find("pump");
        if constexpr (requires { g.ejectshellAnim; }) g.ejectshellAnim = find("bolt");
        if constexpr (requires { g.rayfirer; }) g.rayfirer = &firer->entity();
        if constexpr (requires { g.muzzle; }) g.muzzle = child("muzzle", false);
        if constexpr (requires { g.muzzleLeft; }) {
            g.muzzleLeft = child("muzzle L", false);
            g.muzzleRight = child("muzzle R", false);
        }
        if constexpr (requires { g.shell; }) {
            g.shell = body_template("case", "Shell");
            g.shellPos = child("shellPos", true);
        }
        if constexpr (requires { g.projectile; }) {
            g.projectile = body_template("projectile", "Projectile");
            g.projectilePos = child("projectilePos", true);
        }
        if constexpr (requires { g.clipShell; }) g.clipShell = child("magazine", true);
        if constexpr (requires { g.handshell; }) g.handshell = child("handshell", false);
        if constexpr (requires { g.rocket; }) g.rocket = child("rocket", true);
        if constexpr (requires { g.arrow; }) g.arrow = child("arrow", true);
        if constexpr (requires { g.bullet6; }) {
            for (Ref<Entity>* b :
                 {&g.bullet1, &g.bullet2, &g.bullet3, &g.bullet4, &g.bullet5, &g.bullet6})
                *b = child("cartridge", true);
        }
        if constexpr (requires { g.bullet8; }) {
            g.bullet7 = child("cartridge", true);
            g.bullet8 = child("cartridge", true);
        }
        if constexpr (requires { g.servoAudioSource; }) {
            g.servoAudioSource = weapon->add_component<AudioSource>();
            g.servosound = sound("servo", 1.0f);
            g.barrels = child("barrels", true);
        }
    }

    const AnimationClip* find(const char* name) {
        return world->assets().find<AnimationClip>(name);
    }
    Entity* child(const char* name, bool active) {
        Entity* o = world->create_object(name, weapon);
        o->set_active(active);
        return o;
    }
    Entity* body_template(const char* name, const char* tag) {
        Entity* t = world->create_template_object(name);
        t->set_tag(tag);
        t->add_component<SphereCollider>();
        t->add_component<Rigidbody>()->use_gravity = false;
        return t;
    }
    size_t tagged(const char* tag) const { return world->all_tagged(tag).size(); }
    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
    bool unlocked() const {
        return !gun->isreloading && gun->canaim && selector->canswitch && pc->canclimb;
    }
};

template <class W>
struct FirearmMendsTest : testing::Test {};

using Firearms =
    testing::Types<weapons::genericShooter, weapons::machinegun, weapons::minigun, weapons::pulser,
                   weapons::slugger, weapons::shotgun, weapons::sniper, weapons::revolver,
                   weapons::RPG, weapons::crossbow, weapons::Thumper>;
TYPED_TEST_SUITE(FirearmMendsTest, Firearms);

// The held trigger clicks on an empty weapon, which switches reloads off; an ammunition box
// then fills the reserve. The weapon reloads instead of staying refused, and its count never
// goes below 0 while the trigger stays held.
TYPED_TEST(FirearmMendsTest, AReserveRefilledWhileTheTriggerClicksReloads) {
    FirearmRig<TypeParam> rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(3);
    EXPECT_FALSE(rig.gun->canreload);
    EXPECT_FALSE(rig.sounds->one_shots().empty());  // the click
    rig.gun->ammo = 10;
    bool reloaded = false;
    for (int i = 0; i < 400; ++i) {
        rig.world->step();
        reloaded = reloaded || rig.gun->isreloading;
        ASSERT_GE(rig.gun->currentammo, 0) << "frame " << i;
    }
    EXPECT_TRUE(reloaded);
    EXPECT_LT(rig.gun->ammo, 10);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

// A shot asked of a drawn, idle weapon without a round: nothing leaves the weapon and its count
// stays at 0.
TYPED_TEST(FirearmMendsTest, AWeaponWithoutARoundDoesNotShoot) {
    FirearmRig<TypeParam> rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.settle();
    ASSERT_FALSE(rig.anim->is_playing());
    for (int i = 0; i < 10; ++i) {
        rig.gun->fire();
        rig.world->step();
    }
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_FALSE(rig.anim->is_playing("fire"));
    EXPECT_TRUE(rig.firer->last_shots().empty());
    EXPECT_EQ(rig.tagged("Projectile"), 0u);
}

// A put-away while a reload is under way: the object goes off with the reload's routines, and
// its locks go with them, so the player can switch and climb. Drawn again, the weapon ends up
// loaded and free.
TYPED_TEST(FirearmMendsTest, AReloadCutOffByAPutAwayReleasesItsLocks) {
    FirearmRig<TypeParam> rig;
    rig.settle();
    rig.gun->currentammo = 0;
    rig.gun->ammo = 10;
    for (int i = 0; i < 30 && !rig.gun->isreloading; ++i) rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    EXPECT_FALSE(rig.selector->canswitch);
    EXPECT_FALSE(rig.pc->canclimb);
    rig.weapon->set_active(false);
    EXPECT_TRUE(rig.unlocked());
    rig.world->step_frames(90);
    EXPECT_TRUE(rig.unlocked());  // nothing of the cut reload comes back while put away

    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
    for (int i = 0; i < 400 && !(rig.unlocked() && rig.gun->currentammo > 0); ++i)
        rig.world->step();
    EXPECT_TRUE(rig.unlocked());
    EXPECT_GT(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->currentammo + rig.gun->ammo, 10);  // no round lost or made
    EXPECT_EQ(rig.gun->ammoToReload, rig.gun->ammoToReloadStatic);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

// A weapon destroyed with its player in the middle of a reload (a scene unloaded) lets go of
// nothing on a player that is going away, and says nothing.
TYPED_TEST(FirearmMendsTest, AWeaponDestroyedDuringAReloadLeavesQuietly) {
    FirearmRig<TypeParam> rig;
    rig.settle();
    rig.gun->currentammo = 0;
    rig.gun->ammo = 10;
    for (int i = 0; i < 30 && !rig.gun->isreloading; ++i) rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    rig.world->destroy(rig.player_object);
    rig.world->step_frames(90);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

}  // namespace
