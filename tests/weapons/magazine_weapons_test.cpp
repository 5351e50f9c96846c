// The four magazine weapons through the loop: the machine gun's belt, the minigun's spin-up and
// motor, the projectile weapons' copies and cases, reloads, set-up errors and ammunition boxes.
#include <functional>

#include "player/pickups.h"
#include "weapon_rig.h"
#include "weapons/machinegun.h"
#include "weapons/minigun.h"
#include "weapons/pulser.h"
#include "weapons/slugger.h"

namespace {

using namespace engine;
using weapon_test::PlayerRig;

// A magazine weapon under the player with its clips (fire 0.22 s, reload 1 s, ready and hide
// 0.3 s), both audio sources, sounds, the grenade thrower and the player.
template <class W>
struct MagRig : PlayerRig {
    W* gun = nullptr;
    Entity* weapon = nullptr;
    Animation* anim = nullptr;
    AudioSource* sounds = nullptr;
    AudioSource* shots = nullptr;

    // The constructor steps no frame itself, so a test may still change or clear a field of `gun`
    // before the weapon first runs. expect_unusable depends on this to break one reference in an
    // otherwise complete weapon.
    explicit MagRig(const char* name) {
        weapon = weapon_object(name, {clip("fire", 0.22f), clip("reload", 1.0f),
                                      clip("ready", 0.3f), clip("hide", 0.3f)});
        anim = weapon->find_component<Animation>();
        // The weapon carries two audio sources, and the rig keeps a pointer to each. `sounds`
        // plays the draw sound and the empty click, and `shots` has its pitch checked while
        // firing, so swapping the two would break those tests.
        sounds = weapon->add_component<AudioSource>();
        shots = weapon->add_component<AudioSource>();
        gun = weapon->add_component<W>();
        gun->myAudioSource = sounds;
        gun->fireAudioSource = shots;
        gun->emptySound = sound("empty", 0.1f);
        gun->fireSound = sound("shot", 0.3f);
        gun->readySound = sound("readyS", 0.2f);
        gun->reloadSound = sound("reloadS", 0.5f);
        // The clips are looked up by the names given to weapon_object above, so the two sets must
        // match. A clip that the weapon's Animation does not hold is a set-up error, as the
        // "fireAnim" case of expect_unusable shows.
        gun->fireAnim = world->assets().find<AnimationClip>("fire");
        gun->reloadAnim = world->assets().find<AnimationClip>("reload");
        gun->readyAnim = world->assets().find<AnimationClip>("ready");
        gun->hideAnim = world->assets().find<AnimationClip>("hide");
        gun->player = player_object;
        gun->grenadethrower = thrower;
    }

    // A template with a rigid body, tagged so that its copies can be counted.
    Entity* body_template(const char* name, const char* tag) {
        Entity* t = world->create_template_object(name);
        // Copies are found by this tag. The template itself does not count: expect_unusable has
        // the templates in place and still expects 0 tagged objects.
        t->set_tag(tag);
        t->add_component<SphereCollider>();
        t->add_component<Rigidbody>();
        return t;
    }
    Entity* place_under_weapon(const char* name, Vec3 local) {
        Entity* p = world->create_object(name, weapon);
        // The position is relative to the weapon, so the point follows the weapon when a shot
        // kicks it or the aim moves it.
        p->set_local_position(local);
        return p;
    }
    size_t tagged(const char* tag) const { return world->all_tagged(tag).size(); }

    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
    // Ready to shoot at the next held trigger (the minigun spins up first).
    void make_ready() { settle(); }
};

// Adds a hit-scan firer, the eight belt cartridges and the ejected case to the common rig. The
// typed tests read `box_gain` through the rig type, and expect_unusable looks for `object_name` in
// the log.
struct MachinegunRig : MagRig<weapons::machinegun> {
    static constexpr const char* object_name = "arms@machinegun";
    static constexpr int box_gain = 100;
    HitscanFirer* firer = nullptr;
    Entity* bullets[8] = {};

    MachinegunRig() : MagRig(object_name) {
        firer = firer_under(weapon);
        gun->rayfirer = &firer->entity();
        // The weapon has eight separate fields rather than an array. This table of their addresses
        // lets one loop fill them, with `bullets[i]` standing for the field numbered i + 1.
        Ref<Entity>* fields[8] = {&gun->bullet1, &gun->bullet2, &gun->bullet3, &gun->bullet4,
                                  &gun->bullet5, &gun->bullet6, &gun->bullet7, &gun->bullet8};
        for (int i = 0; i < 8; ++i) {
            bullets[i] = world->create_object("bullet" + std::to_string(i + 1), weapon);
            *fields[i] = bullets[i];
        }
        gun->shell = body_template("case", "Shell");
        gun->shellPos = place_under_weapon("shellPos", {0.2f, 0, 0});
    }
    // How many belt cartridges are shown, and whether they are bullet1 up to that many.
    int shown() const {
        // Counts the visible cartridges from bullet1 up to the first hidden one, then reports any
        // visible one after that gap. With 1, 2 and 4 visible it returns 2 and fails for bullet4.
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        int n = 0;
        while (n < 8 && bullets[n]->active_self()) ++n;
        for (int i = n; i < 8; ++i) EXPECT_FALSE(bullets[i]->active_self()) << "bullet" << i + 1;
        return n;
    }
};

// Adds to the common rig a firer, the turning barrels and a third audio source for the motor,
// which loops while shots and clicks play on the other two.
struct MinigunRig : MagRig<weapons::minigun> {
    static constexpr const char* object_name = "arms@minigun";
    static constexpr int box_gain = 100;
    HitscanFirer* firer = nullptr;
    AudioSource* motor = nullptr;
    Entity* barrels = nullptr;

    MinigunRig() : MagRig(object_name) {
        firer = firer_under(weapon);
        gun->rayfirer = &firer->entity();
        motor = weapon->add_component<AudioSource>();
        gun->servoAudioSource = motor;
        gun->servosound = sound("servo", 1.0f);
        barrels = world->create_object("barrels", weapon);
        gun->barrels = barrels;
        // The barrels turn about their z axis. TheBarrelsTurnByTheSpin measures the angle on the y
        // axis, which is at right angles to it, so the angle measured is the whole turn.
        gun->barrelrotatedirection = {0, 0, 1};
        gun->shell = body_template("case", "Shell");
        gun->shellPos = place_under_weapon("shellPos", {0.2f, 0, 0});
    }
    // Holds the touch trigger until the barrels are fast enough to shoot, then lets go.
    void make_ready() {
        // This hides MagRig's make_ready by name and is not virtual. The typed tests reach it
        // because they hold the rig by its concrete type; a call through a MagRig reference would
        // only settle.
        settle();
        world->touch().hold("Shoot");
        // The spin-up takes a little under a second, about 54 frames. The limit of 200 turns a
        // minigun that never gets ready into a failed check instead of an endless loop.
        for (int i = 0; i < 200 && !gun->canfire; ++i) world->step();
        // Letting go of the trigger does not stop the barrels, because the weapon stays in its
        // aiming state. That keeps `canfire` true for the caller.
        world->touch().release("Shoot");
        // A failed ASSERT returns from make_ready alone. The calling test goes on, with the
        // magazine not refilled.
        ASSERT_TRUE(gun->canfire);
        // A shot can leave in the same frame that `canfire` turns true, so the magazine is set
        // back to 20 to give the tests a known count.
        gun->currentammo = gun->ammoToReload;  // what the spin-up fired
    }
};

// The projectile weapons launch a copy of a small template at a point before the weapon.
template <class W>
struct LauncherRig : MagRig<W> {
    Entity* projectile = nullptr;
    Entity* launch_point = nullptr;
    HitscanFirer* stray_firer = nullptr;

    explicit LauncherRig(const char* name) : MagRig<W>(name) {
        // The base class depends on W, so its members have to be named through `this->` for the
        // compiler to find them.
        projectile = this->body_template("slug", "Projectile");
        // Without gravity a copy does not fall away from the launch point, where the tests compare
        // positions.
        projectile->template find_component<Rigidbody>()->use_gravity = false;
        launch_point = this->place_under_weapon("projectilePos", {0.1f, 0.2f, 1.5f});
        // The turn of 30 degrees makes the launch point face another way than the weapon. A copy
        // that took the weapon's rotation instead would be found out by expect_a_copy_per_shot.
        launch_point->set_local_euler_angles({0, 30, 0});
        this->gun->projectile = projectile;
        this->gun->projectilePos = launch_point;
        // A firer nearby that nothing should fire.
        stray_firer = this->firer_under(this->weapon);
    }
};

struct PulserRig : LauncherRig<weapons::pulser> {
    static constexpr const char* object_name = "arms@pulser";
    static constexpr int box_gain = 50;
    // The pulser's speed is 0 by default, and at 0 aiming does not move the weapon. The shared
    // grenade test waits for the weapon to sink, so the rig gives it the 1 that the other classes
    // have by default.
    PulserRig() : LauncherRig(object_name) { gun->speed = 1; }
};

struct SluggerRig : LauncherRig<weapons::slugger> {
    static constexpr const char* object_name = "arms@slugger";
    static constexpr int box_gain = 50;
    Entity* magazine = nullptr;
    SluggerRig() : LauncherRig(object_name) {
        gun->shell = body_template("case", "Shell");
        gun->shellPos = place_under_weapon("shellPos", {0.2f, 0, 0});
        // An object of its own stands for the magazine, so that a test can watch it being hidden
        // and shown during a reload.
        magazine = world->create_object("magazine", weapon);
        gun->clipShell = magazine;
    }
};

// ---- every class --------------------------------------------------------------------------

template <class R>
struct MagazineWeaponTest : testing::Test {};
using Rigs = testing::Types<MachinegunRig, MinigunRig, PulserRig, SluggerRig>;
// Every TYPED_TEST below runs once for each rig in the list. A rig added here needs `gun`,
// `settle`, `make_ready` and `box_gain` besides what PlayerRig offers.
TYPED_TEST_SUITE(MagazineWeaponTest, Rigs);

// Steps until the reload under way has ended.
void finish_reload(World& world, const bool& isreloading) {
    // `isreloading` is a reference to the weapon's own field, so the loop sees it change as the
    // world steps. It returns at once if no reload has begun, and quietly after 200 frames, so
    // callers must start the reload first and check the outcome afterwards.
    for (int i = 0; i < 200 && isreloading; ++i) world.step();
}

TYPED_TEST(MagazineWeaponTest, AShortReserveFillsWhatItHoldsAndTheTenthReloadTakesTheRest) {
    TypeParam rig;
    // An empty magazine with rounds in reserve reloads without being asked. The reload has to wait
    // for the draw animation, so settle runs first and finish_reload then sees it under way.
    rig.gun->currentammo = 0;
    rig.gun->ammo = 7;
    rig.settle();
    finish_reload(*rig.world, rig.gun->isreloading);
    EXPECT_EQ(rig.gun->currentammo, 7);
    EXPECT_EQ(rig.gun->ammo, 0);
    // The short reload moved 7 rounds, but the magazine size must read 20 again afterwards, or the
    // reloads below would not fill the magazine.
    EXPECT_EQ(rig.gun->ammoToReload, 20);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);

    // 195 in reserve: nine full magazines, and the tenth takes the last 15.
    rig.gun->ammo = 195;
    for (int reload = 1; reload <= 10; ++reload) {
        // Setting the count to 0 stands in for firing the magazine empty. No shot or draw clip is
        // playing, so the reload starts in the very next frame.
        rig.gun->currentammo = 0;
        rig.world->step();
        EXPECT_TRUE(rig.gun->isreloading) << reload;
        EXPECT_FALSE(rig.selector->canswitch) << reload;
        finish_reload(*rig.world, rig.gun->isreloading);
        EXPECT_EQ(rig.gun->currentammo, reload < 10 ? 20 : 15) << reload;
        // The reserve falls from 195 to 175 after the first reload and to 15 after the ninth. The
        // tenth takes those 15 and leaves 0.
        EXPECT_EQ(rig.gun->ammo, reload < 10 ? 195 - 20 * reload : 0) << reload;
        EXPECT_TRUE(rig.selector->canswitch) << reload;
    }
    // The selector holds its own copy of the two counts, so one more frame runs before they are
    // read.
    rig.world->step();
    EXPECT_EQ(rig.selector->currentammo, 15);
    EXPECT_EQ(rig.selector->totalammo, 0);
}

TYPED_TEST(MagazineWeaponTest, AnAmmunitionBoxAddsTheClassGainToTheWeaponInHand) {
    TypeParam rig;
    auto* collider = rig.pc->entity().template add_component<BoxCollider>();
    rig.world->step();
    // The second box is a new object, and `before` is read again for it. This shows that the gain
    // is added on top of the first one and stays the same.
    for (int box_number = 1; box_number <= 2; ++box_number) {
        Entity* o = rig.world->create_object("ammo box");
        o->add_component<BoxCollider>();
        auto* box = o->add_component<player::Ammo>();
        int before = rig.gun->ammo;
        // The trigger callback is called directly, so the test does not depend on the physics
        // finding an overlap.
        box->on_trigger_enter(*collider);
        EXPECT_TRUE(box->pouzito);
        EXPECT_EQ(rig.gun->ammo - before, TypeParam::box_gain) << box_number;
    }
    // Put away, the weapon is not in hand.
    rig.weapon->set_active(false);
    Entity* o = rig.world->create_object("ammo box");
    o->add_component<BoxCollider>();
    auto* box = o->add_component<player::Ammo>();
    box->on_trigger_enter(*collider);
    // With no weapon in hand to take the rounds, the box must not be marked as used.
    EXPECT_FALSE(box->pouzito);
}

TYPED_TEST(MagazineWeaponTest, DrawnAgainAfterAPutAwayItWaitsForTheReadyAnimationThenShoots) {
    TypeParam rig;
    rig.make_ready();
    rig.weapon->send_down("doRetract");
    EXPECT_TRUE(rig.anim->is_playing("hide"));
    // The hide clip of 0.3 s is 18 frames at 60 a second, so 30 frames let it end before the
    // object is switched off, as the selector would do it.
    rig.world->step_frames(30);
    rig.weapon->set_active(false);
    rig.world->step_frames(5);
    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
    EXPECT_TRUE(rig.anim->is_playing("ready"));
    EXPECT_EQ(rig.sounds->clip->name, "readyS");
    int before = rig.gun->currentammo;
    rig.world->touch().hold("Shoot");
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, before);  // the ready animation plays
    // Together with the frame before, this makes 26 frames, past the 18 of the ready clip. A
    // minigun needs more than 50 frames to spin up from rest, so here it relies on the spin that
    // make_ready built up.
    rig.world->step_frames(25);
    EXPECT_LT(rig.gun->currentammo, before);
}

TYPED_TEST(MagazineWeaponTest, TheGrenadeButtonLowersTheWeaponForOneThrow) {
    TypeParam rig;
    rig.gun->retractPos = {0, -0.5f, 0};
    rig.settle();
    // The button is down for a single frame, which is enough to start the throw; the rest of it
    // must run without the button.
    rig.world->input().hold_button("ThrowGrenade");
    rig.world->step();
    rig.world->input().release_button("ThrowGrenade");
    EXPECT_TRUE(rig.gun->retract);
    EXPECT_TRUE(rig.thrower->active_self());
    // This is 21 frames after the press, still inside the 48 frames that a throw of 0.8 s lasts.
    // The further 40 frames below end at 61, after the throw.
    rig.world->step_frames(20);
    EXPECT_LT(rig.weapon->local_position().y, -0.1f);
    EXPECT_FALSE(rig.gun->canaim);
    rig.world->step_frames(40);  // the 0.8 s throw
    EXPECT_FALSE(rig.gun->retract);
    EXPECT_TRUE(rig.gun->canaim);
    EXPECT_FALSE(rig.thrower->active_self());
}

TYPED_TEST(MagazineWeaponTest, AnEmptyWeaponWithAnEmptyReserveOnlyClicks) {
    TypeParam rig;
    rig.make_ready();
    // The counts are emptied after make_ready because the minigun's version refills the magazine.
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(3);
    // Three frames with the trigger held give three clicks: an empty weapon clicks in each frame
    // and does not wait for an animation between them.
    EXPECT_EQ(rig.sounds->one_shots().size(), 3u);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_FALSE(rig.gun->isreloading);
}

// ---- the field tables ---------------------------------------------------------------------

// The names scene data uses, in declaration order, and the defaults where the classes differ.
TEST(MagazineWeaponFieldsTest, EachClassDeclaresItsFieldsInOrderWithItsDefaults) {
    const std::vector<std::string> head = {
        "normalposition",  "aimposition",  "retractPos", "aimFOV",        "normalFOV",
        "weaponnormalFOV", "weaponaimFOV", "speed",      "myAudioSource", "fireAudioSource"};
    const std::vector<std::string> sounds = {"emptySound", "fireSound", "readySound",
                                             "reloadSound"};
    const std::vector<std::string> hitscan = {
        "projectilecount", "inaccuracy", "spreadNormal", "spreadAim", "force", "damage", "range"};
    const std::vector<std::string> clips = {"smoothdamping", "recoil",     "fireAnim",
                                            "fireAnimSpeed", "reloadAnim", "readyAnim",
                                            "hideAnim"};
    const std::vector<std::string> state = {"weaponcamera", "recoilCamera",    "runXrotation",
                                            "nextField",    "weaponnextfield", "wantedrotation",
                                            "canaim",       "canfire",         "canreload",
                                            "retract",      "isreloading",     "grenadethrower"};
    const std::vector<std::string> rounds = {"ammo", "currentammo", "muzzle"};
    const std::vector<std::string> cases = {"shell", "shellPos", "shellejectdelay"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<std::string> belt = {"ammoToReload", "ammoToReloadStatic",
                                           "bullet1",      "bullet2",
                                           "bullet3",      "bullet4",
                                           "bullet5",      "bullet6",
                                           "bullet7",      "bullet8",
                                           "nextbullet"};
    // The minigun cannot share `head` and `sounds`, because its motor fields sit among them:
    // servoAudioSource follows fireAudioSource, and servosound stands between fireSound and
    // readySound.
    const std::vector<std::string> motor_head = {"normalposition",
                                                 "aimposition",
                                                 "retractPos",
                                                 "aimFOV",
                                                 "normalFOV",
                                                 "weaponnormalFOV",
                                                 "weaponaimFOV",
                                                 "speed",
                                                 "myAudioSource",
                                                 "fireAudioSource",
                                                 "servoAudioSource",
                                                 "emptySound",
                                                 "fireSound",
                                                 "servosound",
                                                 "readySound",
                                                 "reloadSound",
                                                 "barrels",
                                                 "barrelrotatedirection",
                                                 "barrelsrotatespeed",
                                                 "wantedspeed",
                                                 "wantedpitch",
                                                 "pitchspeed",
                                                 "ammoToReload",
                                                 "ammoToReloadStatic"};
    const std::vector<std::string> launch = {"projectile", "projectilePos", "ammoToReload",
                                             "ammoToReloadStatic"};
    const std::vector<std::string> shooter_tail = {"rayfirer", "player", "aijm"};
    const std::vector<std::string> launcher_tail = {"player", "aijm"};
    const std::pair<const char*, std::vector<std::string>> tables[] = {
        {"machinegun",
         join({head, sounds, belt, hitscan, clips, cases, rounds, state, shooter_tail})},
        {"minigun", join({motor_head,
                          hitscan,
                          clips,
                          cases,
                          rounds,
                          {"nextshot", "shotinterval"},
                          state,
                          shooter_tail})},
        {"pulser", join({head, sounds, launch, clips, rounds, state, launcher_tail})},
        {"slugger", join({head,
                          sounds,
                          launch,
                          {"shell", "shellPos", "clipShell", "shellejectdelay"},
                          clips,
                          rounds,
                          state,
                          launcher_tail})},
    };
    auto world = testing_support::quiet_world();
    Entity* o = world->create_object("weapon");
    for (const auto& [name, fields] : tables) {
        SCOPED_TRACE(name);
        const ClassInfo* info = world->registry().find(name);
        // A class that is not registered ends the whole test here, including the tables after it,
        // since the lines below use `info`.
        ASSERT_NE(info, nullptr);
        std::vector<std::string> declared;
        for (const FieldInfo& f : info->fields) declared.push_back(f.name);
        EXPECT_EQ(declared, fields);
        Component* c = o->add_component(name);
        ASSERT_NE(c, nullptr);
        // Reads a field of the new component by name through the class table. The name must be one
        // the class declares, because the result of find_field is used without a null test.
        auto value = [&](const char* field) { return info->find_field(field)->write(*c); };
        // The minigun alone starts unable to fire, since its barrels have to spin up first.
        EXPECT_EQ(value("canfire"), std::string(name) != "minigun");
        EXPECT_EQ(value("speed"), std::string(name) == "pulser" ? 0.0f : 1.0f);
        EXPECT_EQ(value("ammoToReload"), 20);
        EXPECT_EQ(value("ammo"), 200);
        EXPECT_EQ(value("currentammo"), 20);
        EXPECT_FLOAT_EQ(value("fireAnimSpeed").template get<float>(), 1.1f);
        EXPECT_EQ(info->find_field("aijm")->kind, FieldKind::own);
        EXPECT_EQ(info->find_field("player")->kind, FieldKind::scene);
    }
    // Only the minigun has this field, so it is checked outside the loop, on the component that
    // the loop left on the shared object.
    EXPECT_FLOAT_EQ(world->registry()
                        .find("minigun")
                        ->find_field("shotinterval")
                        ->write(*o->find_component<weapons::minigun>())
                        .get<float>(),
                    0.2f);
}

// ---- set-up errors ------------------------------------------------------------------------

// The weapon drawn twice with a trigger held: one error naming the object and the field, and no
// shot, copy or case.
template <class R>
void expect_unusable(const char* field, const std::function<void(R&)>& break_it) {
    SCOPED_TRACE(field);
    R rig;
    // The reference is removed before the first frame, so the weapon's set-up check meets it
    // already missing.
    break_it(rig);
    rig.world->touch().hold("Shoot");
    // Both triggers are held, because the touch trigger also spins the minigun up while the button
    // alone does not.
    rig.world->input().hold_button("Jump");
    rig.world->step_frames(120);
    // The second draw gives the weapon another chance to report the error. The count below must
    // still be 1.
    rig.gun->entity().send_down("doNormal");
    rig.world->step_frames(120);
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
    // The quotes are part of the text searched for, so a message about "projectilePos" does not
    // pass for one about "projectile".
    EXPECT_TRUE(rig.world->log().contains("\"" + std::string(field) + "\""));
    EXPECT_TRUE(rig.world->log().contains(R::object_name));
    EXPECT_EQ(rig.tagged("Shell"), 0u);
    EXPECT_EQ(rig.tagged("Projectile"), 0u);
}

TEST(MagazineWeaponSetupTest, AMissingReferenceIsReportedOnceAndTheWeaponStaysUnusable) {
    expect_unusable<MachinegunRig>("bullet5", [](auto& r) { r.gun->bullet5 = nullptr; });
    expect_unusable<MachinegunRig>("rayfirer", [](auto& r) { r.gun->rayfirer = nullptr; });
    expect_unusable<MachinegunRig>("player", [](auto& r) { r.gun->player = nullptr; });
    expect_unusable<MinigunRig>("barrels", [](auto& r) { r.gun->barrels = nullptr; });
    expect_unusable<MinigunRig>("servoAudioSource",
                                [](auto& r) { r.gun->servoAudioSource = nullptr; });
    // This clip exists, but the weapon's Animation does not hold it, and it must be refused just
    // as a null clip is.
    expect_unusable<MinigunRig>("fireAnim", [](auto& r) { r.gun->fireAnim = r.clip("x", 1); });
    expect_unusable<PulserRig>("projectile", [](auto& r) { r.gun->projectile = nullptr; });
    expect_unusable<PulserRig>("projectilePos", [](auto& r) { r.gun->projectilePos = nullptr; });
    expect_unusable<SluggerRig>("projectile", [](auto& r) { r.gun->projectile = nullptr; });
    expect_unusable<SluggerRig>("reloadAnim", [](auto& r) { r.gun->reloadAnim = nullptr; });
}

// ---- machinegun ---------------------------------------------------------------------------

// Cartridges shown in the frame after each of twenty shots, the trigger let go for that frame:
// from 6 rounds down one more than the rounds left, none at 0.
TEST(MachinegunTest, TheBeltFollowsTheRoundsLeftWhileFiringTwentyRounds) {
    MachinegunRig rig;
    // The reserve must not be empty, because the end of the test needs a reload to start after the
    // twentieth shot.
    rig.gun->ammo = 100;
    rig.settle();
    EXPECT_EQ(rig.shown(), 8);
    std::map<int, int> shown_at;
    std::map<int, Entity*> next_at;
    for (int shot = 1; shot <= 20; ++shot) {
        rig.world->touch().hold("Shoot");
        // Before shot number `shot` the magazine holds 21 - shot rounds: 20 before the first and 1
        // before the last. The loop stops in the frame that takes one away, and 20 frames are
        // enough to outlast the 12-frame shot clip.
        for (int i = 0; i < 20 && rig.gun->currentammo == 21 - shot; ++i) rig.world->step();
        ASSERT_EQ(rig.gun->currentammo, 20 - shot);
        rig.world->touch().release("Shoot");
        rig.world->step();
        // The results are stored by rounds left, not by shot number, so that they can be compared
        // with the table below, whose index is the rounds left.
        shown_at[rig.gun->currentammo] = rig.shown();
        next_at[rig.gun->currentammo] = rig.gun->nextbullet.get();
    }
    const int expected_shown[10] = {0, 2, 3, 4, 5, 6, 7, 8, 8, 8};
    for (int c = 0; c <= 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(shown_at[c], expected_shown[c]);
        // The cartridge that goes with the next shot: none while the belt is full.
        Entity* next = c >= 7 ? nullptr : rig.bullets[c == 0 ? 0 : c];
        // With 3 rounds left, four cartridges show and the next to go is `bullets[3]`, which is
        // bullet4, the last one visible. With 0 left it is bullet1, although nothing shows.
        EXPECT_EQ(next_at[c], next);
    }
    EXPECT_LT(rig.target->health, 1e6f);

    // Held while the last shot's animation and then the reload play: every refused shot
    // shows bullet1 again.
    rig.world->touch().hold("Shoot");
    rig.world->step();
    EXPECT_EQ(rig.shown(), 1);
    // The reload waits for the last shot's clip of 12 frames. Two frames have passed since that
    // shot, so 14 more are enough.
    for (int i = 0; i < 14 && !rig.gun->isreloading; ++i) rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.shown(), 1);
    rig.world->touch().release("Shoot");
    rig.world->step();
    EXPECT_EQ(rig.shown(), 0);
}

TEST(MachinegunTest, TheRoundsReappearThirtyFivePercentIntoTheReload) {
    MachinegunRig rig;
    rig.gun->ammo = 30;
    rig.settle();
    rig.gun->currentammo = 0;
    rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    EXPECT_TRUE(rig.anim->is_playing("reload"));
    EXPECT_FALSE(rig.selector->canswitch);
    // 0.35 of the 1 s reload is 21 frames at 60 per second.
    int frames = 0;
    while (rig.gun->currentammo == 0 && frames < 100) {
        EXPECT_EQ(rig.shown(), 0) << frames;
        // Until the rounds appear in the weapon, the reserve must still hold its 30; both counts
        // change in the same frame.
        EXPECT_EQ(rig.gun->ammo, 30) << frames;
        rig.world->step();
        ++frames;
    }
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 22);
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_EQ(rig.gun->ammo, 10);
    // The belt is redrawn from the count in the following frame, so one more step is needed before
    // it shows full.
    rig.world->step();
    EXPECT_EQ(rig.shown(), 8);
    EXPECT_TRUE(rig.gun->isreloading);  // the reload goes on to its end
    // 21 frames to the loading point, 1 for the belt and these 45 make about 67, past the 60
    // frames of the reload clip.
    rig.world->step_frames(45);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.selector->canswitch);
}

TEST(MachinegunTest, ShotsKickEitherWayAndEjectOneCaseEach) {
    MachinegunRig rig;
    rig.settle();
    rig.world->input().hold_button("Jump");
    float z0 = rig.weapon->local_position().z;
    bool forward = false, back = false;
    for (int shot = 0; shot < 12; ++shot) {
        int before = rig.gun->currentammo;
        for (int i = 0; i < 20 && rig.gun->currentammo == before; ++i) rig.world->step();
        float z = rig.weapon->local_position().z;
        forward |= z > z0;
        back |= z < z0;
        // The weapon is put back after each shot so that kicks do not add up and the next one is
        // again measured from z0.
        rig.weapon->set_local_position({0, 0, z0});
        EXPECT_GE(rig.shots->pitch, 0.9f);
        EXPECT_LE(rig.shots->pitch, 1.1f);
    }
    EXPECT_TRUE(forward && back);
    // A case appears one frame after its shot, so the twelfth needs this extra step before the
    // count.
    rig.world->step();
    EXPECT_EQ(rig.tagged("Shell"), 12u);
    EXPECT_EQ(rig.gun->currentammo, 8);
}

// The case leaves with its class's push, in its own axes, as a continuous force.
template <class R>
void expect_case_push(Vec3 force, Vec3 torque) {
    R rig;
    rig.make_ready();
    // The minigun may already have ejected cases while make_ready spun it up, so the test looks
    // for one more than there were.
    size_t before = rig.tagged("Shell");
    rig.world->input().hold_button("Jump");
    for (int i = 0; i < 20 && rig.tagged("Shell") == before; ++i) rig.world->step();
    std::vector<Entity*> cases = rig.world->all_tagged("Shell");
    ASSERT_EQ(cases.size(), before + 1);
    Entity* c = cases.back();
    EXPECT_NEAR(distance(c->position(), rig.gun->shellPos->position()), 0, 0.05f);
    auto* body = c->template find_component<Rigidbody>();
    // The loop stopped in the frame the case appeared, while its force is still waiting to be
    // applied. The expected push is given in the case's own axes and is turned into world axes by
    // the case's rotation.
    EXPECT_NEAR(distance(body->pending_force(), c->rotation() * force), 0, 1e-3f);
    EXPECT_NEAR(distance(body->pending_torque(), c->rotation() * torque), 0, 1e-3f);
}

TEST(MagazineWeaponCaseTest, EachClassPushesItsCasesItsOwnWay) {
    {
        SCOPED_TRACE("machinegun");
        expect_case_push<MachinegunRig>({30, 80, 0}, {500, 20, 800});
    }
    {
        SCOPED_TRACE("minigun");
        // The minigun throws its cases to the opposite side from the machine gun, hence the
        // negative x in both the force and the torque.
        expect_case_push<MinigunRig>({-30, 80, 0}, {-500, 20, 400});
    }
    {
        SCOPED_TRACE("slugger");
        expect_case_push<SluggerRig>({20, 80, 0}, {35, 45, 0});
    }
}

// ---- minigun ------------------------------------------------------------------------------

TEST(MinigunTest, AFreshlyDrawnMinigunCannotShootAndJumpAloneDoesNotSpinIt) {
    MinigunRig rig;
    EXPECT_FALSE(rig.gun->canfire);
    rig.settle();
    EXPECT_FALSE(rig.gun->canfire);
    EXPECT_TRUE(rig.gun->canaim);
    rig.world->input().hold_button("Jump");
    rig.world->step_frames(120);
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_FALSE(rig.gun->aijm);
    EXPECT_FLOAT_EQ(rig.gun->wantedspeed, 0);
    EXPECT_FALSE(rig.motor->is_playing());
}

TEST(MinigunTest, HoldingTheTriggerSpinsUpAndShotsStartOnlyPastFiveHundred) {
    MinigunRig rig;
    rig.settle();
    rig.world->touch().hold("Shoot");
    int frame = 0, target_at = -1, motor_at = -1, shot_at = -1;
    float spin_before_motor = 0, spin_before_shot = 0, spin_at_shot = 0;
    for (; frame < 200 && shot_at < 0; ++frame) {
        // The spin is read before the step, so each `spin_before_` value is the one at the end of
        // the previous frame. Paired with the value after the step, it shows that the limit was
        // crossed in exactly that frame.
        float spin = rig.gun->wantedspeed;
        bool motor_was = rig.motor->is_playing();
        rig.world->step();
        if (target_at < 0 && rig.gun->barrelsrotatespeed == 600) target_at = frame;
        if (!motor_was && rig.motor->is_playing()) {
            motor_at = frame;
            spin_before_motor = spin;
        }
        if (rig.gun->currentammo < 20) {
            shot_at = frame;
            spin_before_shot = spin;
            spin_at_shot = rig.gun->wantedspeed;
        }
    }
    ASSERT_GE(target_at, 0);
    ASSERT_GE(shot_at, 0);
    EXPECT_TRUE(rig.gun->aijm);
    // With a target of 600, the spin needs 53 or 54 frames to pass 500, just under 0.9 s at 60
    // frames a second.
    EXPECT_GE(shot_at - target_at, 53);
    EXPECT_LE(shot_at - target_at, 54);
    EXPECT_LT(spin_before_shot, 500);
    EXPECT_GE(spin_at_shot, 500);
    // The motor starts in the first frame the spin has reached 0.35, looping at the spin's pitch.
    EXPECT_GT(motor_at, target_at);
    EXPECT_LT(spin_before_motor, 0.35f);
    EXPECT_EQ(rig.motor->clip->name, "servo");
    EXPECT_TRUE(rig.motor->loop);
    EXPECT_FLOAT_EQ(rig.motor->pitch, rig.gun->wantedpitch);
    EXPECT_GT(rig.motor->pitch, 0.3f);
    EXPECT_LT(rig.target->health, 1e6f);
    // From then on it fires at the pace of the shot animation.
    rig.world->step_frames(27);
    // The shot clip lasts 12 frames, so 27 frames hold two more shots but not a third: 20 less 3
    // is 17, with one case for each.
    EXPECT_EQ(rig.gun->currentammo, 17);
    EXPECT_EQ(rig.tagged("Shell"), 3u);
}

TEST(MinigunTest, TheBarrelsTurnByTheSpin) {
    MinigunRig rig;
    rig.settle();
    Vec3 up0 = rig.barrels->local_rotation() * Vec3{0, 1, 0};
    rig.world->step_frames(10);
    EXPECT_NEAR(angle_between(up0, rig.barrels->local_rotation() * Vec3{0, 1, 0}), 0, 1e-3f);
    // Aiming alone spins the barrels up. With no trigger held, no shot kicks the weapon while the
    // turn is measured.
    rig.gun->aim1();
    rig.world->step_frames(120);
    ASSERT_GT(rig.gun->wantedspeed, 500);
    Quat before = rig.barrels->local_rotation();
    rig.world->step();
    // Degrees per frame: spin × dt about the rotation axis, z.
    float turned =
        angle_between(before * Vec3{0, 1, 0}, rig.barrels->local_rotation() * Vec3{0, 1, 0});
    // At the full spin of 600 degrees a second, one frame of 1/60 s turns the barrels by 10
    // degrees.
    EXPECT_NEAR(turned, rig.gun->wantedspeed / 60, 0.2f);
    Vec3 axis_before = before * Vec3{0, 0, 1};
    EXPECT_NEAR(angle_between(axis_before, rig.barrels->local_rotation() * Vec3{0, 0, 1}), 0,
                1e-2f);
}

TEST(MinigunTest, WhileRunningItCannotShootButTheMotorPitchFollowsTheSpin) {
    MinigunRig rig;
    rig.make_ready();
    ASSERT_TRUE(rig.motor->is_playing());
    rig.pc->running = true;
    rig.world->touch().hold("Shoot");
    float last_pitch = rig.motor->pitch;
    for (int i = 0; i < 90; ++i) {
        rig.world->step();
        // This holds from the first running frame, when the barrels are still about as fast as a
        // shot needs. Running itself blocks the shot, not the loss of spin.
        EXPECT_FALSE(rig.gun->canfire) << i;
        EXPECT_FLOAT_EQ(rig.motor->pitch, rig.gun->wantedpitch) << i;
        // The pitch target of the last spinning frame is still followed for one frame.
        if (i > 0) EXPECT_LE(rig.motor->pitch, last_pitch) << i;
        last_pitch = rig.motor->pitch;
    }
    EXPECT_EQ(rig.gun->currentammo, 20);
    EXPECT_LT(rig.gun->wantedspeed, 100);  // running is never aiming: it spins down
    EXPECT_LT(rig.motor->pitch, 0.5f);
    EXPECT_TRUE(rig.motor->is_playing());
    EXPECT_NEAR(rig.gun->entity().local_euler_angles().x, 10, 0.5f);  // −10 plus the run pitch
}

TEST(MinigunTest, ReleasingTheTriggerKeepsItSpinningUntilTheAimControlTurnsItOff) {
    MinigunRig rig;
    rig.make_ready();
    rig.world->step_frames(120);
    EXPECT_TRUE(rig.gun->aijm);
    EXPECT_GT(rig.gun->wantedspeed, 590);
    EXPECT_TRUE(rig.gun->canfire);
    EXPECT_TRUE(rig.motor->is_playing());
    EXPECT_EQ(rig.gun->currentammo, 20);

    // aim1 switches the aiming state over. The spin-up had turned it on, so this call turns it
    // off, and the barrels run down.
    rig.gun->aim1();
    rig.world->step_frames(300);
    EXPECT_FALSE(rig.gun->aijm);
    EXPECT_LT(rig.gun->wantedspeed, 0.35f);
    EXPECT_FALSE(rig.motor->is_playing());
    EXPECT_FALSE(rig.gun->canfire);
    rig.world->input().hold_button("Jump");
    rig.world->step_frames(30);
    EXPECT_EQ(rig.gun->currentammo, 20);
}

// ---- pulser and slugger -------------------------------------------------------------------

template <class R>
void expect_a_copy_per_shot(size_t cases_per_shot) {
    R rig;
    rig.settle();
    // Counted after the draw, so that later growth comes from shots alone. After two slugger shots
    // the world must hold 4 more root objects: two copies and two cases.
    size_t roots = rig.world->roots().size();
    rig.world->input().hold_button("Jump");
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        int before = rig.gun->currentammo;
        // The loop ends in the frame of the shot, before another step can move the weapon or the
        // copy. The positions below are compared at that moment.
        for (int i = 0; i < 20 && rig.gun->currentammo == before; ++i) rig.world->step();
        EXPECT_EQ(rig.gun->currentammo, 20 - shot);
        // At the launch point as the shot left (the kick moved it; the glide brings it back,
        // and the copies push each other apart once physics sees them).
        std::vector<Entity*> copies = rig.world->all_tagged("Projectile");
        ASSERT_EQ(copies.size(), static_cast<size_t>(shot));
        EXPECT_NEAR(distance(copies.back()->position(), rig.launch_point->position()), 0, 1e-4f);
        EXPECT_NEAR(angle_between(copies.back()->forward(), rig.launch_point->forward()), 0, 0.1f);
        EXPECT_NEAR(angle_between(copies.back()->forward(), rig.weapon->forward()), 30, 0.1f);
        rig.world->step();  // the case leaves at the end of its zero delay
        EXPECT_EQ(rig.tagged("Shell"), cases_per_shot * shot);
        // Nothing but the copies and cases is created.
        EXPECT_EQ(rig.world->roots().size(), roots + (1 + cases_per_shot) * shot);
    }
    EXPECT_TRUE(rig.stray_firer->last_shots().empty());
    // The target would lose health to a ray, so its untouched value confirms that the shot was a
    // projectile and nothing else.
    EXPECT_FLOAT_EQ(rig.target->health, 1e6f);
}

TEST(ProjectileWeaponTest, EachShotLaunchesOneCopyAtTheLaunchPointAndNoRay) {
    {
        SCOPED_TRACE("pulser");
        expect_a_copy_per_shot<PulserRig>(0);
    }
    {
        SCOPED_TRACE("slugger");
        expect_a_copy_per_shot<SluggerRig>(1);
    }
}

TEST(ProjectileWeaponTest, TheSluggerHidesItsMagazineForHalfTheReload) {
    SluggerRig rig;
    rig.settle();
    EXPECT_TRUE(rig.magazine->active_self());
    rig.gun->currentammo = 0;
    rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    EXPECT_EQ(rig.gun->currentammo, 20);  // the rounds move at the start
    EXPECT_FALSE(rig.magazine->active_self());
    // Half of the 60-frame reload is frame 30. The magazine is checked at frame 25, still hidden,
    // and at frame 35, shown again.
    rig.world->step_frames(25);
    EXPECT_FALSE(rig.magazine->active_self());
    rig.world->step_frames(10);
    EXPECT_TRUE(rig.magazine->active_self());
}

TEST(ProjectileWeaponTest, AimingMovesThePulserOnlyAtItsSceneSpeed) {
    PulserRig rig;
    rig.gun->speed = 0;  // no default: the scene sets it
    rig.gun->aimposition = {0, -0.1f, 0.2f};
    rig.settle();
    rig.gun->aim1();
    rig.world->step_frames(30);
    EXPECT_NEAR(distance(rig.weapon->local_position(), Vec3{}), 0, 1e-4f);
    // aim1 is not called again, as that would end the aiming. The weapon is still in its aiming
    // state and starts to move as soon as the speed is above 0.
    rig.gun->speed = 1;
    rig.world->step_frames(30);
    EXPECT_NEAR(distance(rig.weapon->local_position(), rig.gun->aimposition), 0, 1e-4f);
}

}  // namespace
