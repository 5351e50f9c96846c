// The three launchers through the loop: the rocket launcher's and the crossbow's shot and reload
// with their loaded models and projectile copies, the two-muzzle launcher's muzzles and two
// loading steps with a short reserve, repeated reloads, a draw after a put-away, the set-up check
// and the ammunition box.
#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "player/pickups.h"
#include "weapon_rig.h"
#include "weapons/crossbow.h"
#include "weapons/rpg.h"
#include "weapons/thumper.h"

namespace {

using namespace engine;
using weapons::crossbow;
using weapons::RPG;
using weapons::Thumper;

// Reload clip of 1 s at 60 frames a second: 40 % is frame 24, 50 % frame 30, 60 % frame 36,
// 70 % frame 42, the end frame 60. The shot clip (0.22 s at speed 1.1) lasts 12 frames.
constexpr int reload_frames = 60;

template <class W>
struct LauncherRig : weapon_test::PlayerRig {
    W* gun = nullptr;
    Entity* weapon = nullptr;
    Animation* anim = nullptr;
    AudioSource* sounds = nullptr;
    // A hit-scan firer under the weapon: a projectile launcher never sends it "fire".
    HitscanFirer* firer = nullptr;
    Entity* load = nullptr;  // the rocket or arrow model
    Entity* projectile = nullptr;
    Entity* mouth = nullptr;
    Entity* muzzle = nullptr;  // RPG's flash; for the crossbow an unused flash it must leave alone
    Entity* muzzle_left = nullptr;
    Entity* muzzle_right = nullptr;
    Entity* shell = nullptr;

    explicit LauncherRig(const char* name = W::class_label) {
        weapon = weapon_object(name, {clip("fire", 0.22f), clip("reload", 1.0f),
                                      clip("ready", 0.3f), clip("hide", 0.3f)});
        anim = weapon->find_component<Animation>();
        sounds = weapon->add_component<AudioSource>();
        auto* shots = weapon->add_component<AudioSource>();
        firer = firer_under(weapon);
        muzzle = child("muzzle", false);

        gun = weapon->add_component<W>();
        gun->myAudioSource = sounds;
        gun->fireAudioSource = shots;
        gun->emptySound = sound("empty", 0.1f);
        gun->fireSound = sound("shot", 0.3f);
        gun->readySound = sound("readyS", 0.2f);
        gun->reloadSound = sound("reloadS", 0.5f);
        gun->fireAnim = world->assets().find<AnimationClip>("fire");
        gun->reloadAnim = world->assets().find<AnimationClip>("reload");
        gun->readyAnim = world->assets().find<AnimationClip>("ready");
        gun->hideAnim = world->assets().find<AnimationClip>("hide");
        gun->player = player_object;
        gun->grenadethrower = thrower;
        selector->canswitch = true;  // as the selector sets it before its first frame

        if constexpr (std::is_same_v<W, Thumper>) {
            gun->rayfirer = &firer->entity();
            muzzle_left = child("muzzle L", false);
            muzzle_right = child("muzzle R", false);
            gun->muzzleLeft = muzzle_left;
            gun->muzzleRight = muzzle_right;
            shell = template_with_body("spent shells", "Shell");
            gun->shell = shell;
            gun->shellPos = child("shell port", true);
        } else {
            load = child("loaded", true);
            projectile = template_with_body("flying", "Projectile");
            mouth = child("mouth", true);
            mouth->set_local_position({0.1f, 0.2f, 0.9f});
            mouth->set_local_euler_angles({-10, 30, 5});
            gun->projectile = projectile;
            gun->projectilePos = mouth;
            if constexpr (std::is_same_v<W, RPG>) {
                gun->rocket = load;
                gun->muzzle = muzzle;
            } else {
                gun->arrow = load;
            }
        }
    }

    Entity* child(const char* name, bool active) {
        Entity* o = world->create_object(name, weapon);
        o->set_active(active);
        return o;
    }
    Entity* template_with_body(const char* name, const char* tag) {
        Entity* t = world->create_template_object(name);
        t->set_tag(tag);
        t->add_component<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
        auto* body = t->add_component<Rigidbody>();
        body->use_gravity = false;
        return t;
    }

    // Rounds in the weapon and in reserve.
    void rounds(int loaded, int reserve) {
        gun->currentammo = loaded;
        gun->ammo = reserve;
    }
    void step(int n = 1) { world->step_frames(n); }
    // Frames until the draw animation has ended.
    void settle() { step(25); }
    // One frame with the touch trigger pressed.
    void shoot() {
        world->touch().hold("Shoot");
        step();
        world->touch().release("Shoot");
    }
    // Steps until `done` holds; the frames it took, or -1 after `most`.
    int frames_until(const std::function<bool()>& done, int most = 200) {
        for (int n = 1; n <= most; ++n) {
            step();
            if (done()) return n;
        }
        return -1;
    }
    size_t copies(const char* tag) const { return world->all_tagged(tag).size(); }
};

// ---- the rocket launcher and the crossbow ---------------------------------------------------

template <class W>
void shot_hides_the_load_and_the_reload_shows_it_again(float shown_at) {
    LauncherRig<W> rig;
    rig.rounds(1, 3);
    rig.settle();
    EXPECT_TRUE(rig.load->active_self());
    EXPECT_EQ(rig.selector->currentammo, 1);

    rig.shoot();
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_FALSE(rig.load->active_self());
    // One copy of the projectile at the mouth, turned as the mouth is; no ray from any firer.
    std::vector<Entity*> flying = rig.world->all_tagged("Projectile");
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_LT(distance(flying[0]->position(), rig.mouth->position()), 1e-3f);
    EXPECT_GT(std::abs(dot(flying[0]->rotation(), rig.mouth->rotation())), 0.9999f);
    EXPECT_TRUE(rig.firer->last_shots().empty());

    // No reload while the shot animation plays; it starts in the frame after.
    int shot_frames = rig.frames_until([&] { return !rig.anim->is_playing("fire"); });
    EXPECT_GE(shot_frames, 11);
    EXPECT_LE(shot_frames, 12);
    EXPECT_FALSE(rig.gun->isreloading);
    rig.step();
    EXPECT_TRUE(rig.gun->isreloading);
    EXPECT_EQ(rig.gun->ammo, 2);  // one rocket moved at once
    EXPECT_EQ(rig.gun->currentammo, 1);
    EXPECT_EQ(rig.gun->ammoToReload, 1);
    EXPECT_FALSE(rig.selector->canswitch);
    EXPECT_FALSE(rig.pc->canclimb);
    EXPECT_FALSE(rig.gun->canaim);
    EXPECT_FALSE(rig.load->active_self());

    int shown = rig.frames_until([&] { return rig.load->active_self(); });
    EXPECT_NEAR(shown, shown_at * reload_frames, 1.0f);
    EXPECT_TRUE(rig.gun->isreloading);
    int freed = rig.frames_until([&] { return !rig.gun->isreloading; });
    EXPECT_NEAR(shown + freed, reload_frames, 1.0f);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);
    EXPECT_TRUE(rig.gun->canaim);
    EXPECT_EQ(rig.copies("Projectile"), 1u);
    EXPECT_TRUE(rig.firer->last_shots().empty());
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

TEST(RPGTest, TheShotHidesTheRocketAndTheReloadPutsItBackAtFortyPercent) {
    shot_hides_the_load_and_the_reload_shows_it_again<RPG>(0.4f);
}

TEST(CrossbowTest, TheShotHidesTheArrowAndTheReloadPutsItBackAtSixtyPercent) {
    shot_hides_the_load_and_the_reload_shows_it_again<crossbow>(0.6f);
}

TEST(RPGTest, TheRocketShotFlashesTheMuzzleAndTheCrossbowNever) {
    LauncherRig<RPG> rpg;
    rpg.settle();
    rpg.shoot();
    EXPECT_TRUE(rpg.muzzle->active_self());
    rpg.step(4);  // 0.05 s
    EXPECT_FALSE(rpg.muzzle->active_self());

    LauncherRig<crossbow> bow;
    EXPECT_EQ(bow.gun->class_info().find_field("muzzle"), nullptr);
    bow.rounds(1, 5);
    bow.settle();
    bow.world->touch().hold("Shoot");
    for (int frame = 0; frame < 500; ++frame) {
        bow.step();
        ASSERT_FALSE(bow.muzzle->active_self()) << frame;
    }
    EXPECT_EQ(bow.copies("Projectile"), 6u);
}

// Every reload moves one round, the tenth as the first; with the reserve spent the last shot
// leaves the launcher empty, its model hidden, and the trigger clicks.
template <class W>
void ten_reloads_then_empty() {
    LauncherRig<W> rig;
    rig.rounds(1, 10);
    rig.settle();
    rig.world->touch().hold("Shoot");
    for (int frame = 0; frame < 1200; ++frame) {
        rig.step();
        ASSERT_GE(rig.gun->ammo, 0);
        ASSERT_GE(rig.gun->currentammo, 0);
        ASSERT_LE(rig.gun->currentammo, 1);
    }
    EXPECT_EQ(rig.copies("Projectile"), 11u);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_EQ(rig.gun->ammoToReload, 1);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_FALSE(rig.load->active_self());
    rig.world->touch().release("Shoot");
    rig.step(10);
    EXPECT_FALSE(rig.sounds->is_playing());
    rig.world->touch().hold("Shoot");
    rig.step(2);
    EXPECT_EQ(rig.sounds->one_shots().size(), 2u);
}

TEST(RPGTest, TheTenthReloadMovesOneRocketAsTheFirstDid) { ten_reloads_then_empty<RPG>(); }
TEST(CrossbowTest, TheTenthReloadMovesOneArrowAsTheFirstDid) { ten_reloads_then_empty<crossbow>(); }

// An empty reserve has nothing to load: a reload asked for plays nothing, locks nothing and
// shows no model in the empty launcher.
template <class W>
void nothing_to_load() {
    LauncherRig<W> rig;
    rig.rounds(1, 0);
    rig.settle();
    rig.shoot();
    rig.step(20);
    rig.gun->entity().send_message("reload");
    rig.step();
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_FALSE(rig.anim->is_playing("reload"));
    EXPECT_TRUE(rig.selector->canswitch);
    rig.step(reload_frames);
    EXPECT_FALSE(rig.load->active_self());
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
}

TEST(RPGTest, AnEmptyReserveReloadsNothing) { nothing_to_load<RPG>(); }
TEST(CrossbowTest, AnEmptyReserveReloadsNothing) { nothing_to_load<crossbow>(); }

// The selector's put-away and draw: the hide clip, the object off and on, "doNormal".
template <class W>
void put_away_and_draw(LauncherRig<W>& rig) {
    rig.weapon->send_down("doRetract");
    EXPECT_TRUE(rig.anim->is_playing("hide"));
    rig.step(30);
    rig.weapon->set_active(false);
    rig.step(10);
    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
}

TEST(RPGTest, ADrawAfterAPutAwayShowsTheRocketOnlyWhenLoaded) {
    LauncherRig<RPG> rig;
    rig.rounds(2, 0);
    rig.settle();
    put_away_and_draw(rig);
    EXPECT_TRUE(rig.anim->is_playing("ready"));
    EXPECT_TRUE(rig.load->active_self());
    rig.shoot();  // refused while the draw clip plays
    EXPECT_EQ(rig.gun->currentammo, 2);
    rig.settle();
    rig.shoot();
    rig.step(20);
    rig.shoot();
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.copies("Projectile"), 2u);

    put_away_and_draw(rig);
    rig.settle();
    EXPECT_FALSE(rig.load->active_self());
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

// The selector's switch asked for in the frame of the emptying shot: the hide clip ends before the
// weapon goes away, so the reload starts and is cut off. Nothing stays locked, and the rocket it
// loaded is on the launcher at the next draw.
TEST(RPGTest, AReloadCutOffByASwitchLeavesNothingLocked) {
    LauncherRig<RPG> rig;
    rig.rounds(1, 3);
    rig.settle();
    rig.shoot();
    rig.weapon->send_down("doRetract");
    ASSERT_GT(rig.frames_until([&] { return rig.gun->isreloading; }, 30), 0);
    EXPECT_FALSE(rig.selector->canswitch);
    rig.weapon->set_active(false);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);
    EXPECT_EQ(rig.gun->currentammo, 1);
    EXPECT_EQ(rig.gun->ammo, 2);
    rig.step(90);
    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.load->active_self());
    rig.settle();
    EXPECT_TRUE(rig.gun->canaim);
    rig.shoot();
    EXPECT_EQ(rig.copies("Projectile"), 2u);
}

// ---- the two-muzzle launcher ----------------------------------------------------------------

TEST(ThumperTest, LeftMuzzleThenRightThenTwoLoadsAtFiftyAndSeventyPercent) {
    LauncherRig<Thumper> rig;
    rig.gun->ammoToReload = 1;
    rig.rounds(2, 10);
    rig.settle();

    rig.shoot();
    EXPECT_TRUE(rig.muzzle_left->active_self());
    EXPECT_FALSE(rig.muzzle_right->active_self());
    EXPECT_EQ(rig.firer->last_shots().size(), 1u);
    rig.step(15);
    EXPECT_FALSE(rig.muzzle_left->active_self());
    rig.shoot();
    EXPECT_FALSE(rig.muzzle_left->active_self());
    EXPECT_TRUE(rig.muzzle_right->active_self());
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_LT(rig.target->health, 1e6f);

    int started = rig.frames_until([&] { return rig.gun->isreloading; });
    ASSERT_GT(started, 0);
    // The spent shells drop out at once, without a push; nothing is loaded yet.
    rig.step();
    std::vector<Entity*> shells = rig.world->all_tagged("Shell");
    ASSERT_EQ(shells.size(), 1u);
    rig.step(5);
    auto* body = shells[0]->find_component<Rigidbody>();
    EXPECT_LT(body->velocity().length(), 1e-4f);
    EXPECT_LT(body->angular_velocity().length(), 1e-4f);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 10);
    EXPECT_FALSE(rig.selector->canswitch);

    // Frames counted from the one that started the reload.
    int first = 6 + rig.frames_until([&] { return rig.gun->currentammo == 1; });
    EXPECT_NEAR(first, 0.5f * reload_frames, 1.0f);
    EXPECT_EQ(rig.gun->ammo, 9);
    int second = first + rig.frames_until([&] { return rig.gun->currentammo == 2; });
    EXPECT_NEAR(second, 0.7f * reload_frames, 1.0f);
    EXPECT_EQ(rig.gun->ammo, 8);
    EXPECT_TRUE(rig.gun->isreloading);
    int freed = second + rig.frames_until([&] { return !rig.gun->isreloading; });
    EXPECT_NEAR(freed, reload_frames, 1.0f);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_TRUE(rig.pc->canclimb);
    EXPECT_EQ(rig.gun->ammoToReload, 1);
    EXPECT_EQ(rig.selector->currentammo, 2);
    EXPECT_EQ(rig.selector->totalammo, 8);
}

TEST(ThumperTest, TheDrawSetsTheFirerAndEachShotUsesTheSpreadOfItsAimingState) {
    LauncherRig<Thumper> rig;
    rig.gun->damage = 80;
    rig.gun->range = 40;
    rig.gun->force = 300;
    rig.gun->projectilecount = 3;
    rig.settle();
    EXPECT_FLOAT_EQ(rig.firer->damage, 80);
    EXPECT_FLOAT_EQ(rig.firer->range, 40);
    EXPECT_FLOAT_EQ(rig.firer->force, 300);
    EXPECT_FLOAT_EQ(rig.firer->spread, rig.gun->spreadNormal);
    rig.gun->aim1();
    rig.shoot();
    EXPECT_FLOAT_EQ(rig.firer->spread, rig.gun->spreadAim);
    EXPECT_EQ(rig.firer->last_shots().size(), 3u);
}

// Put away before its first loading step, the launcher keeps every cartridge in reserve and loads
// them all at the next draw.
TEST(ThumperTest, AReloadCutOffBeforeItsLoadsLosesNoRounds) {
    LauncherRig<Thumper> rig;
    rig.rounds(0, 7);
    ASSERT_GT(rig.frames_until([&] { return rig.gun->isreloading; }), 0);
    rig.step(10);
    EXPECT_EQ(rig.gun->ammoToReload, 7);  // capped at the reserve for this reload
    rig.weapon->set_active(false);
    EXPECT_TRUE(rig.selector->canswitch);
    EXPECT_EQ(rig.gun->ammoToReload, 20);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 7);
    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
    rig.step(25 + reload_frames);
    EXPECT_EQ(rig.gun->currentammo, 7);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_EQ(rig.gun->ammoToReload, 20);
}

// Each loading step moves up to ammoToReload rounds and never more than the reserve holds, so
// the rounds in the weapon and in reserve add up to what they were.
TEST(ThumperTest, EachLoadingStepTakesOnlyWhatTheReserveHolds) {
    struct Case {
        int per_step, reserve;
        int after_first, after_second;  // rounds in the weapon
    };
    const Case cases[] = {
        {1, 10, 1, 2}, {1, 1, 1, 1}, {2, 3, 2, 3}, {20, 50, 20, 40}, {20, 7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.per_step) + " per step, reserve " +
                     std::to_string(c.reserve));
        LauncherRig<Thumper> rig;
        rig.gun->ammoToReload = c.per_step;
        rig.rounds(0, c.reserve);
        ASSERT_GT(rig.frames_until([&] { return rig.gun->isreloading; }), 0);
        std::vector<int> loaded{rig.gun->currentammo};
        for (int frame = 0; frame <= reload_frames + 2; ++frame) {
            rig.step();
            ASSERT_GE(rig.gun->ammo, 0);
            ASSERT_EQ(rig.gun->ammo + rig.gun->currentammo, c.reserve);
            if (loaded.back() != rig.gun->currentammo) loaded.push_back(rig.gun->currentammo);
        }
        std::vector<int> expected{0, c.after_first};
        if (c.after_second != c.after_first) expected.push_back(c.after_second);
        EXPECT_EQ(loaded, expected);
        EXPECT_FALSE(rig.gun->isreloading);
        EXPECT_EQ(rig.gun->ammoToReload, c.per_step);
    }
}

TEST(ThumperTest, AnEmptyReserveClicksAndStartsNoReload) {
    LauncherRig<Thumper> rig;
    rig.rounds(0, 0);
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.step(3);
    EXPECT_EQ(rig.sounds->one_shots().size(), 3u);
    rig.world->touch().release("Shoot");
    rig.step();
    rig.gun->entity().send_message("reload");
    rig.step(reload_frames);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_EQ(rig.copies("Shell"), 0u);
    EXPECT_TRUE(rig.firer->last_shots().empty());
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_TRUE(rig.selector->canswitch);
}

// Ten reloads from an odd reserve: nine load two cartridges, the tenth the one that is left.
TEST(ThumperTest, TheTenthReloadLoadsWhatIsLeft) {
    LauncherRig<Thumper> rig;
    rig.gun->ammoToReload = 1;
    rig.rounds(2, 19);
    rig.settle();
    rig.world->touch().hold("Shoot");
    int shots = 0;
    for (int frame = 0; frame < 2400; ++frame) {
        int before = rig.gun->currentammo;
        rig.step();
        if (rig.gun->currentammo < before) ++shots;
        ASSERT_GE(rig.gun->ammo, 0);
        ASSERT_GE(rig.gun->currentammo, 0);
        ASSERT_LE(rig.gun->currentammo, 2);
    }
    EXPECT_EQ(shots, 21);
    EXPECT_EQ(rig.copies("Shell"), 10u);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_FALSE(rig.gun->isreloading);
    EXPECT_TRUE(rig.selector->canswitch);
}

// A reserve refilled while the trigger is held on the empty weapon still reloads, and no shot
// goes out of the empty weapon meanwhile.
TEST(ThumperTest, ARefillWhileTheTriggerClicksReloads) {
    LauncherRig<Thumper> rig;
    rig.gun->ammoToReload = 1;
    rig.rounds(0, 0);
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.step(3);
    rig.gun->ammo = 25;
    rig.step();
    EXPECT_TRUE(rig.gun->isreloading);
    EXPECT_TRUE(rig.firer->last_shots().empty());
    EXPECT_EQ(rig.gun->currentammo, 0);
    rig.step(reload_frames + 1);
    EXPECT_EQ(rig.gun->ammo, 23);
    EXPECT_EQ(rig.copies("Shell"), 1u);
}

// ---- the field lists ------------------------------------------------------------------------

std::vector<std::string> field_names(const Component& c) {
    std::vector<std::string> names;
    for (const FieldInfo& f : c.class_info().fields) names.push_back(f.name);
    return names;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(LauncherFieldsTest, FieldsInDeclarationOrderWithTheirDefaults) {
    const std::vector<std::string> head = {
        "normalposition", "aimposition",     "retractPos",   "aimFOV",
        "normalFOV",      "weaponnormalFOV", "weaponaimFOV", "speed",
        "myAudioSource",  "fireAudioSource", "emptySound",   "fireSound",
        "readySound",     "reloadSound",     "ammoToReload", "ammoToReloadStatic"};
    const std::vector<std::string> clips = {"fireAnim", "fireAnimSpeed", "reloadAnim", "readyAnim",
                                            "hideAnim"};
    const std::vector<std::string> state = {"weaponcamera", "recoilCamera",    "runXrotation",
                                            "nextField",    "weaponnextfield", "wantedrotation",
                                            "canaim",       "canfire",         "canreload",
                                            "retract",      "isreloading",     "grenadethrower"};
    LauncherRig<RPG> rpg;
    EXPECT_EQ(
        field_names(*rpg.gun),
        joined({head,
                {"smoothdamping", "recoil", "rocket", "projectile", "projectilePos", "muzzle"},
                clips,
                {"ammo", "currentammo"},
                state,
                {"player", "aijm"}}));
    LauncherRig<crossbow> bow;
    EXPECT_EQ(field_names(*bow.gun),
              joined({head,
                      {"smoothdamping", "recoil", "arrow", "projectile", "projectilePos"},
                      clips,
                      {"ammo", "currentammo"},
                      state,
                      {"player", "aijm"}}));
    LauncherRig<Thumper> thumper;
    EXPECT_EQ(field_names(*thumper.gun),
              joined({head,
                      {"projectilecount", "inaccuracy", "spreadNormal", "spreadAim", "force",
                       "damage", "range", "smoothdamping", "recoil"},
                      clips,
                      {"shell", "shellPos", "shellejectdelay", "ammo", "currentammo", "muzzleLeft",
                       "muzzleRight", "clipShellLeft", "clipShellRight"},
                      state,
                      {"rayfirer", "player", "aijm"}}));

    RPG r;
    crossbow c;
    Thumper t;
    EXPECT_EQ(r.ammoToReload, 1);
    EXPECT_EQ(c.ammoToReload, 1);
    EXPECT_EQ(t.ammoToReload, 20);
    for (const weapons::Launcher* l :
         {static_cast<const weapons::Launcher*>(&r), static_cast<const weapons::Launcher*>(&c),
          static_cast<const weapons::Launcher*>(&t)}) {
        EXPECT_EQ(l->ammo, 200);
        EXPECT_EQ(l->currentammo, 20);
        EXPECT_FLOAT_EQ(l->recoil, 5);
        EXPECT_FLOAT_EQ(l->fireAnimSpeed, 1.1f);
        EXPECT_FLOAT_EQ(l->speed, 1);
    }
    EXPECT_FLOAT_EQ(t.spreadNormal, 0.08f);
    EXPECT_FLOAT_EQ(t.damage, 50);
}

// ---- set-up and the ammunition box --------------------------------------------------------

template <class W>
struct BrokenCase {
    const char* field;
    void (*break_it)(LauncherRig<W>&);
};

template <class W>
void missing_reference_is_reported_once(std::initializer_list<BrokenCase<W>> cases) {
    for (const BrokenCase<W>& c : cases) {
        SCOPED_TRACE(std::string(W::class_label) + " without " + c.field);
        LauncherRig<W> rig("launcher@test");
        c.break_it(rig);
        rig.rounds(1, 3);
        rig.world->touch().hold("Shoot");
        rig.settle();
        rig.weapon->send_down("doNormal");
        rig.gun->reload();
        rig.step(30);
        EXPECT_EQ(rig.gun->currentammo, 1);
        EXPECT_EQ(rig.gun->ammo, 3);
        EXPECT_EQ(rig.copies("Projectile"), 0u);
        EXPECT_EQ(rig.copies("Shell"), 0u);
        EXPECT_TRUE(rig.firer->last_shots().empty());
        EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
        EXPECT_TRUE(rig.world->log().contains("\"" + std::string(c.field) + "\""));
        EXPECT_TRUE(rig.world->log().contains("launcher@test"));
    }
}

TEST(LauncherSetupTest, AMissingReferenceIsReportedOnceAndTheWeaponStaysUnusable) {
    missing_reference_is_reported_once<RPG>({
        {"rocket", [](LauncherRig<RPG>& r) { r.gun->rocket = nullptr; }},
        {"projectile", [](LauncherRig<RPG>& r) { r.gun->projectile = nullptr; }},
        {"projectilePos", [](LauncherRig<RPG>& r) { r.gun->projectilePos = nullptr; }},
        {"muzzle", [](LauncherRig<RPG>& r) { r.gun->muzzle = nullptr; }},
        {"player", [](LauncherRig<RPG>& r) { r.gun->player = nullptr; }},
    });
    missing_reference_is_reported_once<crossbow>({
        {"arrow", [](LauncherRig<crossbow>& r) { r.gun->arrow = nullptr; }},
        {"projectile", [](LauncherRig<crossbow>& r) { r.gun->projectile = nullptr; }},
        {"projectilePos", [](LauncherRig<crossbow>& r) { r.gun->projectilePos = nullptr; }},
        // A clip the weapon's animation player does not hold.
        {"reloadAnim", [](LauncherRig<crossbow>& r) { r.gun->reloadAnim = r.clip("other", 1); }},
    });
    missing_reference_is_reported_once<Thumper>({
        {"muzzleLeft", [](LauncherRig<Thumper>& r) { r.gun->muzzleLeft = nullptr; }},
        {"muzzleRight", [](LauncherRig<Thumper>& r) { r.gun->muzzleRight = nullptr; }},
        {"rayfirer", [](LauncherRig<Thumper>& r) { r.gun->rayfirer = nullptr; }},
        {"fireAudioSource", [](LauncherRig<Thumper>& r) { r.gun->fireAudioSource = nullptr; }},
    });
}

template <class W>
int ammo_box_gain() {
    LauncherRig<W> rig;
    auto* collider = rig.player_object->template add_component<BoxCollider>();
    rig.step();
    Entity* o = rig.world->create_object("ammo box");
    o->add_component<BoxCollider>();
    auto* box = o->add_component<player::Ammo>();
    int before = rig.gun->ammo;
    box->on_trigger_enter(*collider);
    EXPECT_TRUE(box->pouzito);
    return rig.gun->ammo - before;
}

TEST(LauncherAmmoTest, TheAmmunitionBoxFillsEachLaunchersReserve) {
    EXPECT_EQ(ammo_box_gain<RPG>(), 10);
    EXPECT_EQ(ammo_box_gain<crossbow>(), 25);
    EXPECT_EQ(ammo_box_gain<Thumper>(), 25);
}

}  // namespace
