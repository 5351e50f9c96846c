// The pump shotgun, the bolt-action rifle and the revolver through the loop: the strokes after a
// shot, the shell-by-shell and magazine reloads, their locks, a short reserve, the cylinder
// display, repeated reloads, a draw after a put-away, missing references and the ammunition box.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "player/pickups.h"
#include "weapon_rig.h"
#include "weapons/revolver.h"
#include "weapons/shotgun.h"
#include "weapons/sniper.h"

namespace {

using namespace engine;
using weapon_test::PlayerRig;

// Events are noticed only after a step, so a measured interval can be off by up to one frame. The
// timing checks therefore allow frame * 1.01, where the extra hundredth absorbs rounding.
constexpr float frame = 1.0f / 60.0f;
// Written to each gun's shellejectdelay. The pump shotgun's closing case is expected at 1.5 times
// this, 0.3 s after the closing clip starts.
constexpr float eject_delay = 0.2f;

// A weapon object with its sources, firer, muzzle, case template and case position; `W` is wired
// with the fields every one of these classes has.
template <class W>
struct GunRig : PlayerRig {
    // These pointers do not own anything. They are filled in by the constructor and point at
    // objects made through the world of the base rig, so they must not be used after the rig is
    // gone.
    W* gun = nullptr;
    Entity* weapon = nullptr;
    Animation* anim = nullptr;
    HitscanFirer* firer = nullptr;
    AudioSource* sounds = nullptr;
    AudioSource* shots = nullptr;

    // Each pair is a clip name and its length in seconds. The list must contain "fire", "ready"
    // and "hide", because the body looks those three up by name for every weapon class; the
    // derived rigs look up their own clips afterwards.
    GunRig(const char* name, std::vector<std::pair<const char*, float>> clips) {
        std::vector<const AnimationClip*> made;
        for (auto [clip_name, length] : clips) made.push_back(clip(clip_name, length));
        weapon = weapon_object(name, made);
        anim = weapon->find_component<Animation>();
        // Handling sounds and shot sounds get separate sources. The tests read the clip on
        // `sounds` to see which stroke or reload sound was started, and a shot sharing that source
        // could replace it.
        sounds = weapon->add_component<AudioSource>();
        shots = weapon->add_component<AudioSource>();
        firer = firer_under(weapon);
        Entity* muzzle = world->create_object("muzzle", weapon);
        muzzle->set_active(false);
        // Cases are counted by the "Shell" tag, so the template must carry it. The template itself
        // does not count as a case: the magazine reload test expects a count of zero while it
        // exists.
        Entity* shell = world->create_template_object("case");
        shell->set_tag("Shell");
        shell->add_component<Rigidbody>();
        Entity* shell_pos = world->create_object("shellPos", weapon);

        // The constructor only wires fields and never steps the world. A test can therefore still
        // change ammunition counts, or clear a reference as check_missing does, before the first
        // frame runs.
        gun = weapon->add_component<W>();
        gun->myAudioSource = sounds;
        gun->fireAudioSource = shots;
        gun->emptySound = sound("empty", 0.1f);
        gun->fireSound = sound("shot", 0.3f);
        gun->readySound = sound("readyS", 0.2f);
        gun->fireAnim = find("fire");
        gun->readyAnim = find("ready");
        gun->hideAnim = find("hide");
        gun->shell = shell;
        gun->shellPos = shell_pos;
        gun->shellejectdelay = eject_delay;
        gun->muzzle = muzzle;
        gun->rayfirer = &firer->entity();
        gun->player = player_object;
        gun->grenadethrower = thrower;
    }

    const AnimationClip* find(const char* name) {
        return world->assets().find<AnimationClip>(name);
    }
    float length(const char* name) { return find(name)->length; }
    bool playing(const char* name) const { return anim->is_playing(name); }
    // Dereferences the state directly, so the name must be one of the clips the rig was built
    // with.
    float clip_time(const char* name) const { return anim->state(name)->time; }
    size_t cases() const { return world->all_tagged("Shell").size(); }
    double now() const { return world->time(); }
    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
    // Locked and unlocked are not opposites. Each asks for all four flags to agree, so a weapon
    // that has finished reloading but left the player unable to climb is neither, and fails
    // whichever check is made.
    bool locked() const {
        return gun->isreloading && !selector->canswitch && !pc->canclimb && !gun->canaim;
    }
    bool unlocked() const {
        return !gun->isreloading && selector->canswitch && pc->canclimb && gun->canaim;
    }
};

// The clip lengths differ on purpose where tests derive times from them: a shot and its pump take
// 0.25 + 0.4 s, and a reload of n shells takes about 0.5 + n * 0.5 + 0.6 s.
struct ShotgunRig : GunRig<weapons::shotgun> {
    Entity* handshell = nullptr;
    ShotgunRig()
        : GunRig("arms@pumpgun", {{"fire", 0.25f},
                                  {"toreload", 0.5f},
                                  {"reloadonce", 0.5f},
                                  {"reloadlast", 0.6f},
                                  {"ready", 0.3f},
                                  {"pump", 0.4f},
                                  {"hide", 0.3f}}) {
        handshell = world->create_object("handshell", weapon);
        gun->handshell = handshell;
        gun->pumpSound = sound("pumpS", 0.3f);
        gun->reloadonceSound = sound("onceS", 0.3f);
        gun->reloadlastSound = sound("lastS", 0.3f);
        gun->toreloadAnim = find("toreload");
        gun->reloadonceAnim = find("reloadonce");
        gun->reloadlastAnim = find("reloadlast");
        gun->pumpAnim = find("pump");
    }
    // run_loop reads these two names through its rig type, which lets one function follow the
    // shotgun and the revolver. A rig passed to it must define both.
    static constexpr const char* load_clip = "reloadonce";
    static constexpr const char* closing_clip = "reloadlast";
};

struct SniperRig : GunRig<weapons::sniper> {
    Entity* clip_shell = nullptr;
    SniperRig()
        : GunRig("arms@sniper", {{"fire", 0.25f},
                                 {"reload", 1.0f},
                                 {"ready", 0.3f},
                                 {"bolt", 0.5f},
                                 {"hide", 0.3f}}) {
        clip_shell = world->create_object("magazine", weapon);
        gun->clipShell = clip_shell;
        // The class default is 0, which the tables test checks on a bare object, so the rig has to
        // choose a speed itself.
        gun->speed = 1;
        gun->reloadSound = sound("reloadS", 0.5f);
        gun->reloadAnim = find("reload");
        gun->ejectshellAnim = find("bolt");
    }
    static constexpr const char* load_clip = "reload";
    static constexpr const char* closing_clip = "bolt";
};

struct RevolverRig : GunRig<weapons::revolver> {
    std::vector<Entity*> cartridges;
    RevolverRig()
        : GunRig("arms@revolver", {{"fire", 0.25f},
                                   {"toreload", 0.5f},
                                   {"reloadonce", 0.4f},
                                   {"reloadlast", 0.5f},
                                   {"ready", 0.3f},
                                   {"hide", 0.3f}}) {
        // Pointers to the six fields, in cylinder order, so that one loop can create each
        // cartridge object, assign it and remember it in the same order.
        Ref<Entity>* fields[] = {&gun->bullet1, &gun->bullet2, &gun->bullet3,
                                 &gun->bullet4, &gun->bullet5, &gun->bullet6};
        for (Ref<Entity>* f : fields) {
            Entity* c = world->create_object("cartridge", weapon);
            // Cartridges start hidden, so a test that sees six of them knows the weapon switched
            // them on and not the rig.
            c->set_active(false);
            cartridges.push_back(c);
            *f = c;
        }
        gun->toreloadSound = sound("openS", 0.3f);
        gun->reloadonceSound = sound("onceS", 0.3f);
        gun->reloadlastSound = sound("lastS", 0.3f);
        gun->toreloadAnim = find("toreload");
        gun->reloadonceAnim = find("reloadonce");
        gun->reloadlastAnim = find("reloadlast");
    }
    // Counts the visible cartridges without saying which ones they are.
    int shown() const {
        return static_cast<int>(std::count_if(cartridges.begin(), cartridges.end(),
                                              [](Entity* c) { return c->active_self(); }));
    }
    static constexpr const char* load_clip = "reloadonce";
    static constexpr const char* closing_clip = "reloadlast";
};

// What one shell-by-shell reload did, frame by frame, from its start to its end.
struct LoopRecord {
    // Counts rounds and not load clips: a frame that adds two rounds adds two here but only one
    // entry to load_offsets. Checking both for the same number shows that rounds went in one at a
    // time.
    int loads = 0;
    std::vector<double> load_offsets;  // seconds from a load clip's start to its round moving
    // Both times are world seconds, and -1 means the event was not seen. A check that closing_at
    // is above zero is thus also a check that the closing clip played at all.
    double closing_at = -1;            // the closing clip's start
    double case_at = -1;               // the first case after the closing clip's start
    bool locks_held = true;            // every frame of the reload
    bool reserve_negative = false;
    bool fired = false;  // a round left the weapon or the shot clip played
    // Stays false when the frame limit is reached first. Tests assert it before anything else,
    // since the other fields then describe only part of a reload.
    bool ended = false;
};

// Can be called before a reload, when it steps and ignores frames until isreloading turns true, or
// in the middle of one, when recording starts with the next frame. The limit of 2000 frames, about
// 33 s, keeps a reload that never starts or never ends from hanging the test.
template <class R>
LoopRecord run_loop(R& rig, int max_frames = 2000) {
    LoopRecord r;
    double load_start = -1;
    bool load_was_playing = false;
    float load_time = 0;
    bool started = false;
    // The number of cases already lying about, so that an older case is not taken for the one
    // thrown out by the closing clip.
    size_t cases = rig.cases();
    for (int i = 0; i < max_frames; ++i) {
        // Read before the step, so that a change made during this frame shows as a difference: a
        // rise is a load, a drop is a shot.
        int before = rig.gun->currentammo;
        rig.world->step();
        if (!started && !rig.gun->isreloading) continue;
        started = true;
        // The frame in which the reload ends is left out of the record. The weapon has released
        // its locks by then, and counting it would make locks_held false for every reload.
        if (!rig.gun->isreloading) {
            r.ended = true;
            break;
        }
        r.locks_held = r.locks_held && rig.locked();
        r.reserve_negative = r.reserve_negative || rig.gun->ammo < 0;
        r.fired = r.fired || rig.gun->currentammo < before || rig.playing("fire");
        bool load_playing = rig.playing(R::load_clip);
        float t = rig.clip_time(R::load_clip);
        // The load clip is played again for each round, so it may still count as playing from one
        // frame to the next across a restart. The clip time gives the restart away: going from
        // 0.49 s to 0.01 s means a new load has begun, although load_was_playing is still true.
        if (load_playing && (!load_was_playing || t < load_time)) load_start = rig.now();
        load_was_playing = load_playing;
        load_time = t;
        if (rig.gun->currentammo > before) {
            r.loads += rig.gun->currentammo - before;
            // Seconds from the latest start of the load clip to the frame in which the round
            // arrived.
            r.load_offsets.push_back(rig.now() - load_start);
        }
        // Only the first frame is kept; the test for a negative value stops later frames of the
        // same clip from moving the time.
        if (r.closing_at < 0 && rig.playing(R::closing_clip)) r.closing_at = rig.now();
        if (r.closing_at >= 0 && r.case_at < 0 && rig.cases() > cases) r.case_at = rig.now();
    }
    return r;
}

// ---- shotgun ------------------------------------------------------------------------------

TEST(ShotgunTest, AShortReserveIsLoadedShellByShellAndTheReloadCloses) {
    // Five shells in reserve for a weapon that takes eight. Nothing asks for the reload here: it
    // starts by itself because the weapon is empty and has a reserve.
    ShotgunRig rig;
    rig.gun->ammoToReload = 8;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 5;
    LoopRecord r = run_loop(rig);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.loads, 5);
    ASSERT_EQ(r.load_offsets.size(), 5u);
    // A shell goes in after 40 % of the 0.5 s load clip, which is 0.2 s, give or take the one
    // frame by which sampling can be late.
    for (double offset : r.load_offsets) EXPECT_NEAR(offset, 0.4 * 0.5, frame * 1.01);
    EXPECT_NEAR(r.case_at - r.closing_at, 1.5 * eject_delay, frame * 1.01);
    EXPECT_TRUE(r.locks_held);
    EXPECT_TRUE(rig.unlocked());
    EXPECT_EQ(rig.gun->currentammo, 5);
    EXPECT_EQ(rig.gun->ammo, 0);
    // The magazine size must survive a short reserve. If it were left at the 5 shells that were
    // available, later reloads would stop at 5 instead of 8.
    EXPECT_EQ(rig.gun->ammoToReload, 8);
    // One case for the whole reload, thrown out at the closing, however many shells went in.
    EXPECT_EQ(rig.cases(), 1u);
    EXPECT_FALSE(rig.handshell->active_self());
}

TEST(ShotgunTest, TheHandShellShowsWhileEachShellIsPushedIn) {
    ShotgunRig rig;
    rig.gun->ammoToReload = 2;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 10;
    // 25 frames are about 0.42 s, enough for the 0.3 s draw clip but too short to get through the
    // 0.5 s opening clip of the reload, so no load has begun yet.
    rig.settle();
    EXPECT_FALSE(rig.handshell->active_self());  // hidden when drawn
    int shown_frames = 0;
    // 200 frames are about 3.3 s. The opening, two loads and the closing take 0.5 + 2 * 0.5 + 0.6
    // = 2.1 s, so the whole reload falls within the loop.
    for (int i = 0; i < 200; ++i) {
        int before = rig.gun->currentammo;
        rig.world->step();
        if (rig.handshell->active_self()) {
            ++shown_frames;
            EXPECT_TRUE(rig.playing("reloadonce"));
        }
        // The shell leaves the hand in the frame it goes in.
        if (rig.gun->currentammo > before) {
            EXPECT_FALSE(rig.handshell->active_self());
        }
    }
    EXPECT_EQ(rig.gun->currentammo, 2);
    // 40 % of each 0.5 s load, twice.
    EXPECT_NEAR(shown_frames, 2 * 12, 2);
}

TEST(ShotgunTest, EveryShotButTheLastIsPumpedWithACase) {
    ShotgunRig rig;
    // With no reserve, the third shot cannot be followed by a reload, whose closing would throw
    // out a further case and spoil the counts below.
    rig.gun->currentammo = 3;
    rig.gun->ammo = 0;
    rig.settle();
    // The touch trigger is not held back by a reload, so it also tries in every frame between
    // the shot clip and the pump.
    rig.world->touch().hold("Shoot");
    std::vector<double> shots;
    int pumps = 0;
    bool pump_was_playing = false;
    for (int i = 0; i < 240; ++i) {
        int before = rig.gun->currentammo;
        rig.world->step();
        if (rig.gun->currentammo < before) shots.push_back(rig.now());
        bool pump = rig.playing("pump");
        // Counts the start of a stroke and not the frames it lasts, by comparing with the frame
        // before. The sound is checked in that same first frame.
        if (pump && !pump_was_playing) {
            ++pumps;
            EXPECT_EQ(rig.sounds->clip, rig.gun->pumpSound);
            EXPECT_TRUE(rig.sounds->is_playing());
        }
        pump_was_playing = pump;
    }
    ASSERT_EQ(shots.size(), 3u);
    // Three shots give two strokes: the shot that empties the weapon leaves nothing to pump in.
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(rig.cases(), 2u);  // none for the last shell
    // The next shell is fired only once the pump stroke is over.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 0.25 + 0.4 - 1e-6);
    EXPECT_EQ(rig.gun->currentammo, 0);
}

TEST(ShotgunTest, TheLastShellsCaseComesOutWhenTheReloadCloses) {
    ShotgunRig rig;
    rig.gun->ammoToReload = 4;
    rig.gun->currentammo = 1;
    rig.gun->ammo = 10;
    rig.settle();
    // Held for a single frame, so exactly one shot is fired. That was the only shell, so the empty
    // weapon goes on to reload by itself and run_loop waits for it.
    rig.world->input().hold_button("Jump");
    rig.world->step();
    rig.world->input().release_button("Jump");
    EXPECT_EQ(rig.gun->currentammo, 0);
    LoopRecord r = run_loop(rig);
    ASSERT_TRUE(r.ended);
    EXPECT_GT(r.closing_at, 0);
    EXPECT_EQ(r.loads, 4);
    EXPECT_EQ(rig.cases(), 1u);  // no pump after the shot; the closing gives the one case
    // The closing replaces the pump skipped after the last shot, and all four shells came from the
    // reserve: 10 - 4 = 6.
    EXPECT_EQ(rig.gun->ammo, 6);
}

// ---- sniper -------------------------------------------------------------------------------

TEST(SniperTest, EveryShotButTheLastWorksTheBoltWithTheReadySoundAndACase) {
    SniperRig rig;
    rig.gun->currentammo = 3;
    // An empty reserve keeps a reload, which has a bolt stroke of its own, from adding to the
    // strokes counted here.
    rig.gun->ammo = 0;
    rig.settle();
    rig.world->touch().hold("Shoot");
    std::vector<double> shots;
    int strokes = 0;
    bool was_playing = false;
    for (int i = 0; i < 240; ++i) {
        int before = rig.gun->currentammo;
        rig.world->step();
        if (rig.gun->currentammo < before) shots.push_back(rig.now());
        bool bolt = rig.playing("bolt");
        if (bolt && !was_playing) {
            ++strokes;
            // The bolt has no sound field of its own. The stroke plays the ready sound, so
            // replacing that sound changes both the draw and the bolt.
            EXPECT_EQ(rig.sounds->clip, rig.gun->readySound);
            EXPECT_TRUE(rig.sounds->is_playing());
        }
        was_playing = bolt;
    }
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(strokes, 2);
    EXPECT_EQ(rig.cases(), 2u);
    // The shot clip and the bolt stroke must both end before the next shot, 0.25 + 0.5 = 0.75 s;
    // the tiny allowance is for rounding in the summed frame times.
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 0.25 + 0.5 - 1e-6);
}

// Unlike the loop weapons, the rifle moves its rounds in the first frame of the reload. The rest
// of the reload is waiting: the magazine clip of 1 s, then the bolt clip of 0.5 s.
TEST(SniperTest, TheMagazineReloadMovesEveryRoundAtItsStartAndEndsWithABoltStroke) {
    SniperRig rig;
    rig.gun->ammoToReload = 5;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 7;
    // Shared by both loops, so the second one stops at 400 frames counted from the beginning of
    // the test and not from the start of the reload.
    int frames = 0;
    while (!rig.gun->isreloading && frames++ < 100) rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    double start = rig.now();
    EXPECT_EQ(rig.gun->currentammo, 5);
    EXPECT_EQ(rig.gun->ammo, 2);
    EXPECT_FALSE(rig.clip_shell->active_self());  // hidden for the first half
    EXPECT_EQ(rig.sounds->clip, rig.gun->reloadSound);
    double bolt_at = -1, shell_back_at = -1;
    bool locks_held = true;
    while (rig.gun->isreloading && frames++ < 400) {
        rig.world->step();
        // Leaves before the lock check in the frame that ends the reload, as the locks are already
        // open in it.
        if (!rig.gun->isreloading) break;
        locks_held = locks_held && rig.locked();
        if (bolt_at < 0 && rig.playing("bolt")) {
            bolt_at = rig.now();
            EXPECT_EQ(rig.sounds->clip, rig.gun->readySound);
        }
        if (shell_back_at < 0 && rig.clip_shell->active_self()) shell_back_at = rig.now();
    }
    double end = rig.now();
    EXPECT_TRUE(locks_held);
    EXPECT_TRUE(rig.unlocked());
    // The three times follow from the clips: the magazine model returns after half of the 1 s
    // reload clip, the bolt starts when that clip ends, and the reload ends after the bolt's 0.5
    // s, at 1.5 s.
    EXPECT_NEAR(shell_back_at - start, 0.5, frame * 1.01);
    EXPECT_NEAR(bolt_at - start, 1.0, frame * 1.01);
    EXPECT_NEAR(end - start, 1.5, frame * 1.01);
    EXPECT_EQ(rig.cases(), 0u);  // the stroke of a reload throws out no case
    EXPECT_EQ(rig.gun->ammoToReload, 5);
}

// ---- revolver -----------------------------------------------------------------------------

TEST(RevolverTest, AShortReserveIsLoadedOneByOneAndTheCylinderShowsEachCartridge) {
    RevolverRig rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 3;
    // Holds a new entry only when the number of visible cartridges changes, so the comparison
    // below depends on the order of the steps and not on how long each one lasts.
    std::vector<int> display;
    for (int i = 0; i < 300; ++i) {
        rig.world->step();
        if (display.empty() || display.back() != rig.shown()) display.push_back(rig.shown());
    }
    // The draw shows 6 although the weapon is empty. The reload then clears the cylinder and shows
    // one more cartridge for each of the three rounds it finds.
    EXPECT_EQ(display, (std::vector<int>{6, 0, 1, 2, 3}));
    EXPECT_EQ(rig.gun->currentammo, 3);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_EQ(rig.gun->ammoToReload, 6);
    EXPECT_TRUE(rig.unlocked());
    // The spent cases come out together, pushed by nothing.
    ASSERT_EQ(rig.cases(), 1u);
    // The assertion on the count has to come first, since front() of an empty list is undefined.
    auto* spent = rig.world->all_tagged("Shell").front()->find_component<Rigidbody>();
    EXPECT_NEAR(spent->velocity().x, 0, 1e-4);
    EXPECT_NEAR(spent->angular_velocity().z, 0, 1e-4);

    // Shots leave the cylinder as the reload left it.
    rig.world->input().hold_button("Jump");
    // One second is enough for the three rounds, fired about 0.23 s apart. With the reserve at 0
    // no reload follows that could change the display.
    rig.world->step_frames(60);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.shown(), 3);
    EXPECT_EQ(rig.cases(), 1u);  // no case per shot
}

TEST(RevolverTest, TheFirstDrawShowsSixCartridges) {
    RevolverRig rig;
    rig.gun->currentammo = 6;
    rig.world->step();
    EXPECT_EQ(rig.shown(), 6);
    EXPECT_EQ(rig.gun->bulletactivator, 6);
    EXPECT_EQ(rig.gun->ammoToReloadStatic, 6);
    // Any count outside 0 to 6 leaves the cylinder as it is.
    rig.gun->bulletactivator = 9;
    // The display is brought up to date during a step, so a value written to bulletactivator from
    // outside shows only after the next frame.
    rig.world->step();
    EXPECT_EQ(rig.shown(), 6);
    // Going from 6 to 2 must hide four cartridges; an update that only switched cartridges on
    // would still show six.
    rig.gun->bulletactivator = 2;
    rig.world->step();
    EXPECT_EQ(rig.shown(), 2);
}

TEST(RevolverTest, ShotsUseTheRevolversRecoilAndShotPace) {
    RevolverRig rig;
    EXPECT_FLOAT_EQ(rig.gun->recoil, 10);
    rig.settle();
    rig.world->touch().hold("Shoot");
    std::vector<double> shots;
    for (int i = 0; i < 60; ++i) {
        int before = rig.gun->currentammo;
        rig.world->step();
        if (rig.gun->currentammo < before) shots.push_back(rig.now());
    }
    // The shot clip of 0.25 s plays at speed 1.1.
    ASSERT_GE(shots.size(), 4u);
    for (size_t i = 1; i < shots.size(); ++i) {
        // 0.25 / 1.1 is about 0.227 s, which is reached in the 14th frame, at 0.233 s. At normal
        // speed the clip would need 15 frames, 0.25 s, so the upper limit below tells the two
        // speeds apart.
        EXPECT_GE(shots[i] - shots[i - 1], 0.25 / 1.1 - 1e-6);
        EXPECT_LT(shots[i] - shots[i - 1], 0.25);
    }
    EXPECT_LT(rig.target->health, 1e6f);
}

// ---- what the three share -----------------------------------------------------------------

// A reload of the loop weapons asked for by message with rounds still in the weapon: the loop
// tops the weapon up only with what the reserve holds, and ends when either runs out.
template <class R>
void check_short_reserve_mid_loop() {
    struct Case {
        int in_weapon, reserve, in_weapon_after, reserve_after;
    };
    // With a magazine of 6: 3 rounds and 2 in reserve want three more but get two, giving 5 and 0;
    // 3 and 10 take three, giving 6 and 7. The last three rows load nothing: no reserve, already
    // full, and 20 rounds, which must not be cut down to 6 or moved back into the reserve.
    const Case cases[] = {{3, 2, 5, 0}, {3, 10, 6, 7}, {0, 0, 0, 0}, {6, 4, 6, 4}, {20, 4, 20, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in_weapon << " in the weapon, " << c.reserve);
        // A new rig for each row, so that no lock, clip or case from the previous row is carried
        // over.
        R rig;
        rig.gun->ammoToReload = 6;
        rig.gun->currentammo = c.in_weapon;
        rig.gun->ammo = c.reserve;
        rig.settle();
        rig.gun->entity().send_message("reload");
        // The message starts the reload at once, before another frame is stepped, and it does so
        // even when there is nothing to load.
        EXPECT_TRUE(rig.gun->isreloading);
        LoopRecord r = run_loop(rig);
        ASSERT_TRUE(r.ended);
        EXPECT_FALSE(r.reserve_negative);
        EXPECT_TRUE(r.locks_held);
        // The closing clip is played for the rows without a load too. It leads to the end of the
        // reload, where the locks are released.
        EXPECT_GT(r.closing_at, 0);
        EXPECT_TRUE(rig.unlocked());
        EXPECT_EQ(rig.gun->currentammo, c.in_weapon_after);
        EXPECT_EQ(rig.gun->ammo, c.reserve_after);
        EXPECT_EQ(rig.gun->ammoToReload, 6);
    }
}

TEST(ShotgunTest, AReserveThatRunsOutMidLoopEndsTheReload) {
    check_short_reserve_mid_loop<ShotgunRig>();
}
TEST(RevolverTest, AReserveThatRunsOutMidLoopEndsTheReload) {
    check_short_reserve_mid_loop<RevolverRig>();
}

// The reserve emptied from outside while the loop runs: the next load takes nothing.
template <class R>
void check_reserve_taken_mid_loop() {
    R rig;
    rig.gun->ammoToReload = 6;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 6;
    while (rig.gun->currentammo < 2) rig.world->step();
    // Four more rounds were available when the reload began. The weapon must therefore look at the
    // reserve at each load and not rely on a number worked out at the start.
    rig.gun->ammo = 0;
    LoopRecord r = run_loop(rig);
    ASSERT_TRUE(r.ended);
    EXPECT_FALSE(r.reserve_negative);
    EXPECT_EQ(rig.gun->currentammo, 2);
    EXPECT_EQ(rig.gun->ammo, 0);
    EXPECT_TRUE(rig.unlocked());
}

TEST(ShotgunTest, AReserveEmptiedDuringTheLoopIsNotDrawnBelowZero) {
    check_reserve_taken_mid_loop<ShotgunRig>();
}
TEST(RevolverTest, AReserveEmptiedDuringTheLoopIsNotDrawnBelowZero) {
    check_reserve_taken_mid_loop<RevolverRig>();
}

// The trigger held through a loop reload: no shot goes off between two loads, the loop fills the
// weapon, and shooting resumes once the reload has ended.
template <class R>
void check_trigger_held_through_the_loop() {
    R rig;
    rig.gun->ammoToReload = 6;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 20;
    // The touch trigger is used because a reload does not hold it back; it keeps asking for a shot
    // in every frame, including those between two load clips.
    rig.world->touch().hold("Shoot");
    LoopRecord r = run_loop(rig);
    ASSERT_TRUE(r.ended);
    EXPECT_FALSE(r.fired);
    EXPECT_EQ(r.loads, 6);
    EXPECT_EQ(rig.gun->ammo, 14);
    // Compared exactly: the target starts at 1e6 and any hit would lower it.
    EXPECT_EQ(rig.target->health, 1e6f);
    rig.world->step_frames(2);
    // Two frames are enough for one shot but too few for a second, so the count is exactly 6 - 1.
    EXPECT_EQ(rig.gun->currentammo, 5);
}

TEST(ShotgunTest, NoShotGoesOffBetweenTwoLoads) {
    check_trigger_held_through_the_loop<ShotgunRig>();
}
TEST(RevolverTest, NoShotGoesOffBetweenTwoLoads) {
    check_trigger_held_through_the_loop<RevolverRig>();
}

// A held trigger empties the weapon again and again: each reload ends unlocked with a full
// weapon and the magazine size restored, down to the last rounds of the reserve.
template <class R>
void check_ten_reloads() {
    R rig;
    rig.gun->ammoToReload = 4;
    rig.gun->currentammo = 4;
    // 40 rounds in reserve make exactly ten reloads of four, and the last one leaves the reserve
    // at 0. The weapon then fires its final four rounds, which ends the loop below.
    rig.gun->ammo = 40;
    rig.settle();
    rig.world->touch().hold("Shoot");
    int reloads = 0;
    bool was_reloading = false;
    // The limit is 90 s of play. The slowest weapon here, the shotgun, needs about 5.3 s for four
    // shots and a reload, or some 53 s for ten rounds of that.
    for (int i = 0; i < 60 * 90 && !(rig.gun->ammo == 0 && rig.gun->currentammo == 0); ++i) {
        rig.world->step();
        ASSERT_GE(rig.gun->currentammo, 0);
        ASSERT_GE(rig.gun->ammo, 0);
        if (was_reloading && !rig.gun->isreloading) {
            ++reloads;
            // Checked in the very frame the reload ends. The trigger is still held, so a frame
            // later the first round could already be gone.
            EXPECT_EQ(rig.gun->currentammo, 4) << "reload " << reloads;
            EXPECT_EQ(rig.gun->ammoToReload, 4) << "reload " << reloads;
            EXPECT_TRUE(rig.unlocked()) << "reload " << reloads;
        }
        was_reloading = rig.gun->isreloading;
    }
    EXPECT_EQ(reloads, 10);
    EXPECT_EQ(rig.gun->currentammo, 0);
    EXPECT_EQ(rig.gun->ammo, 0);
    // Empty: the held touch trigger clicks.
    rig.world->step();
    // The click for an empty weapon is played as a one-shot sound, so it is looked for in that
    // list and not in the source's clip.
    EXPECT_FALSE(rig.sounds->one_shots().empty());
}

TEST(ShotgunTest, TenReloadsInARow) { check_ten_reloads<ShotgunRig>(); }
TEST(SniperTest, TenReloadsInARow) { check_ten_reloads<SniperRig>(); }
TEST(RevolverTest, TenReloadsInARow) { check_ten_reloads<RevolverRig>(); }

// A reserve refilled while the trigger is held on an empty weapon: the weapon reloads rather
// than shoot with nothing in it.
template <class R>
void check_refill_while_trigger_held() {
    R rig;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 0;
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(3);
    // Without a reserve the weapon must not start a reload. The flag has to come back once the
    // reserve is filled, or the last check of this test fails.
    EXPECT_FALSE(rig.gun->canreload);
    rig.gun->ammo = 10;
    for (int i = 0; i < 30; ++i) {
        rig.world->step();
        // A shot attempted on the empty weapon after the refill would take the count to -1, so it
        // is checked in every frame.
        ASSERT_GE(rig.gun->currentammo, 0);
    }
    // Still true after 30 frames, 0.5 s, because the shortest of the three reloads, the rifle's,
    // takes 1.5 s.
    EXPECT_TRUE(rig.gun->isreloading);
}

TEST(ShotgunTest, ARefillWhileTheTriggerIsHeldReloads) {
    check_refill_while_trigger_held<ShotgunRig>();
}
TEST(SniperTest, ARefillWhileTheTriggerIsHeldReloads) {
    check_refill_while_trigger_held<SniperRig>();
}
TEST(RevolverTest, ARefillWhileTheTriggerIsHeldReloads) {
    check_refill_while_trigger_held<RevolverRig>();
}

// Put away and drawn again: the hide clip, then the ready sound and clip.
template <class R>
void check_draw_after_put_away() {
    R rig;
    rig.settle();
    rig.gun->entity().send_down("doRetract");
    EXPECT_TRUE(rig.playing("hide"));
    // Nine frames are 0.15 s, half of the 0.3 s hide clip. The object is thus switched off while
    // the clip is still running, and the next draw must replace it.
    rig.world->step_frames(9);
    rig.gun->entity().set_active(false);
    rig.world->step_frames(10);
    rig.gun->entity().set_active(true);
    rig.gun->entity().send_down("doNormal");
    EXPECT_TRUE(rig.playing("ready"));
    EXPECT_EQ(rig.sounds->clip, rig.gun->readySound);
    rig.settle();
    rig.world->input().hold_button("Jump");
    rig.world->step();
    // The rig leaves the starting count of 20 alone, so 19 means exactly one shot and no round
    // lost to the put-away or the draw.
    EXPECT_EQ(rig.gun->currentammo, 19);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
}

TEST(ShotgunTest, ADrawAfterAPutAwayShootsAgain) { check_draw_after_put_away<ShotgunRig>(); }
TEST(SniperTest, ADrawAfterAPutAwayShootsAgain) { check_draw_after_put_away<SniperRig>(); }
TEST(RevolverTest, ADrawAfterAPutAwayShootsAgain) { check_draw_after_put_away<RevolverRig>(); }

// A reload cut off by switching the weapon object off: when drawn again the weapon and the
// player are not left locked, no round is lost or made, and the weapon is full and shoots (the
// loop reloads top it up; the magazine reload had moved its rounds already).
template <class R>
void check_cut_reload() {
    R rig;
    rig.gun->ammoToReload = 6;
    rig.gun->currentammo = 0;
    rig.gun->ammo = 20;
    // Stops the loop weapons with two of six rounds loaded. The rifle gets all six at once and
    // leaves the loop in the first frame of its reload.
    for (int i = 0; i < 300 && rig.gun->currentammo < 2; ++i) rig.world->step();
    ASSERT_TRUE(rig.gun->isreloading);
    rig.gun->entity().set_active(false);
    rig.world->step_frames(5);
    rig.gun->entity().set_active(true);
    rig.gun->entity().send_down("doNormal");
    // The loop weapons need a further reload for the missing rounds, the shotgun about 0.5 + 4 *
    // 0.5 + 0.6 = 3.1 s, well inside the 10 s allowed.
    for (int i = 0; i < 600 && !rig.unlocked(); ++i) rig.world->step();
    EXPECT_TRUE(rig.unlocked());
    EXPECT_EQ(rig.gun->currentammo, 6);
    // 20 - 6, whether the rounds went in before the cut, after it or on both sides. Starting the
    // count again from zero would take more than six.
    EXPECT_EQ(rig.gun->ammo, 14);
    EXPECT_EQ(rig.gun->ammoToReload, 6);
    // 40 frames, about 0.67 s, outlast the 0.3 s draw clip, which may still be playing if the
    // weapon was unlocked from the first frame.
    rig.world->step_frames(40);
    rig.world->input().hold_button("Jump");
    rig.world->step();
    EXPECT_EQ(rig.gun->currentammo, 5);
}

TEST(ShotgunTest, AReloadCutOffIsToppedUpWhenDrawn) { check_cut_reload<ShotgunRig>(); }
TEST(SniperTest, AReloadCutOffLeavesNoLockWhenDrawn) { check_cut_reload<SniperRig>(); }
TEST(RevolverTest, AReloadCutOffIsToppedUpWhenDrawn) { check_cut_reload<RevolverRig>(); }

// The ammunition box adds to the reserve of the one in hand by its class.
template <class R>
void check_ammo_box(int gain) {
    R rig;
    // The word `template` is required because the type of rig depends on R; without it the
    // compiler would read the angle bracket as a comparison.
    auto* collider = rig.pc->entity().template add_component<BoxCollider>();
    rig.world->step();
    Entity* o = rig.world->create_object("ammo box");
    o->add_component<BoxCollider>();
    auto* box = o->add_component<player::Ammo>();
    // Read after the step and compared as a difference, so the test does not depend on the reserve
    // each class starts with.
    int before = rig.gun->ammo;
    // The trigger handler is called directly, so the box and the player need not touch in the
    // physics world.
    box->on_trigger_enter(*collider);
    EXPECT_TRUE(box->pouzito);
    EXPECT_EQ(rig.gun->ammo - before, gain);
}

TEST(ShotgunTest, TheAmmunitionBoxAddsTwentyFive) { check_ammo_box<ShotgunRig>(25); }
TEST(SniperTest, TheAmmunitionBoxAddsTwentyFive) { check_ammo_box<SniperRig>(25); }
TEST(RevolverTest, TheAmmunitionBoxAddsTwentyFive) { check_ammo_box<RevolverRig>(25); }

// A weapon missing what it needs says so once, by object and field, and stays unusable.
template <class R>
void check_missing(const char* field, std::function<void(R&)> break_it) {
    SCOPED_TRACE(field);
    R rig;
    // Done before the first step, so the weapon meets the broken reference when it sets itself up.
    break_it(rig);
    rig.world->input().hold_button("Jump");
    // Two rounds, so that a shot would show as a lower count, with the trigger already held.
    rig.gun->currentammo = 2;
    rig.gun->ammo = 0;
    rig.settle();
    rig.gun->entity().send_down("doNormal");
    rig.gun->entity().send_message("reload");
    rig.world->step_frames(30);
    EXPECT_EQ(rig.gun->currentammo, 2);
    EXPECT_FALSE(rig.gun->isreloading);
    // Exactly one error after the frames, the draw message and the reload message: none of them
    // may repeat the report.
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
    EXPECT_TRUE(rig.world->log().contains("\"" + std::string(field) + "\""));
    EXPECT_TRUE(rig.world->log().contains(rig.gun->entity().name()));
}

TEST(ShellBoltSetupTest, AMissingReferenceIsReportedOnceAndTheWeaponStaysUnusable) {
    // The rig type has to be written out, since a lambda is not a std::function and the compiler
    // could not work out R from it.
    check_missing<ShotgunRig>("handshell", [](ShotgunRig& r) { r.gun->handshell = nullptr; });
    check_missing<ShotgunRig>("pumpAnim", [](ShotgunRig& r) { r.gun->pumpAnim = nullptr; });
    // This reference is not empty. The clip was made after the weapon and is not among the clips
    // of its Animation, which must be reported just like a missing one.
    check_missing<ShotgunRig>("reloadonceAnim",
                              [](ShotgunRig& r) { r.gun->reloadonceAnim = r.clip("other", 1); });
    check_missing<ShotgunRig>("rayfirer", [](ShotgunRig& r) { r.gun->rayfirer = nullptr; });
    check_missing<SniperRig>("ejectshellAnim",
                             [](SniperRig& r) { r.gun->ejectshellAnim = nullptr; });
    check_missing<SniperRig>("player", [](SniperRig& r) { r.gun->player = nullptr; });
    check_missing<RevolverRig>("bullet4", [](RevolverRig& r) { r.gun->bullet4 = nullptr; });
    check_missing<RevolverRig>("toreloadAnim",
                               [](RevolverRig& r) { r.gun->toreloadAnim = nullptr; });
    check_missing<RevolverRig>("myAudioSource",
                               [](RevolverRig& r) { r.gun->myAudioSource = nullptr; });
}

// ---- the class tables ---------------------------------------------------------------------

std::vector<std::string> field_names(const Component& c) {
    // Keeps the order of the class table, which the comparison below checks along with the names.
    std::vector<std::string> names;
    for (const FieldInfo& f : c.class_info().fields) names.push_back(f.name);
    return names;
}

// Replaces the run `from` of `names` (consecutive) by `to`.
void replace_run(std::vector<std::string>& names, std::vector<std::string> from,
                 std::vector<std::string> to) {
    auto at = std::search(names.begin(), names.end(), from.begin(), from.end());
    // A failed ASSERT returns from this helper only. The calling test goes on with its list
    // unchanged and then fails its own comparison as well.
    ASSERT_NE(at, names.end()) << from.front();
    // erase returns the position where the run began, so the replacement goes in at the same place
    // and the order of the other fields is kept.
    at = names.erase(at, at + static_cast<long>(from.size()));
    names.insert(at, to.begin(), to.end());
}

// Each class's fields are the reference firearm's with its own changes, in the same order.
TEST(ShellBoltTablesTest, FieldsFollowTheReferenceFirearmsOrderWithEachClasssChanges) {
    weapon_test::Rig reference;
    const std::vector<std::string> base = field_names(*reference.gun);

    std::vector<std::string> shotgun = base;
    replace_run(shotgun,
                {"emptySound", "fireSound", "readySound", "reloadSound", "ammoToReload",
                 "ammoToReloadStatic"},
                {"ammoToReload", "ammoToReloadStatic", "handshell", "emptySound", "fireSound",
                 "pumpSound", "readySound", "reloadonceSound", "reloadlastSound"});
    replace_run(shotgun, {"fireAnim", "fireAnimSpeed", "reloadAnim", "readyAnim", "hideAnim"},
                {"fireAnim", "toreloadAnim", "reloadonceAnim", "reloadlastAnim", "readyAnim",
                 "pumpAnim", "hideAnim"});
    // Removes clipShell by matching it together with its neighbour, which also requires the two to
    // stand side by side in the reference table.
    replace_run(shotgun, {"muzzle", "clipShell"}, {"muzzle"});
    // The temporary rig lives until the end of this statement, and field_names returns copies, so
    // nothing refers to the weapon afterwards.
    EXPECT_EQ(field_names(*ShotgunRig().gun), shotgun);

    std::vector<std::string> sniper = base;
    replace_run(sniper, {"readyAnim", "hideAnim"}, {"readyAnim", "ejectshellAnim", "hideAnim"});
    EXPECT_EQ(field_names(*SniperRig().gun), sniper);

    std::vector<std::string> revolver = base;
    replace_run(revolver,
                {"emptySound", "fireSound", "readySound", "reloadSound", "ammoToReload",
                 "ammoToReloadStatic", "projectilecount"},
                {"ammoToReload", "ammoToReloadStatic", "emptySound", "fireSound", "toreloadSound",
                 "readySound", "reloadonceSound", "reloadlastSound", "projectilecount", "bullet1",
                 "bullet2", "bullet3", "bullet4", "bullet5", "bullet6", "bulletactivator"});
    replace_run(revolver, {"fireAnimSpeed", "reloadAnim", "readyAnim"},
                {"fireAnimSpeed", "toreloadAnim", "reloadonceAnim", "reloadlastAnim", "readyAnim"});
    replace_run(revolver, {"muzzle", "clipShell"}, {"muzzle"});
    RevolverRig r;
    EXPECT_EQ(field_names(*r.gun), revolver);
    EXPECT_EQ(r.gun->class_info().find_field("bulletactivator")->kind, FieldKind::own);
    // The revolver answers to aim1 but not to aim2; a handler that a class lacks is found as null.
    EXPECT_EQ(r.gun->class_info().find_handler("aim2"), nullptr);
    EXPECT_NE(r.gun->class_info().find_handler("aim1"), nullptr);

    // The defaults that differ from the reference firearm.
    weapons::sniper sniper_defaults;
    // Read from a bare object, because SniperRig sets the speed to 1 and would hide the default.
    EXPECT_FLOAT_EQ(sniper_defaults.speed, 0);
    weapons::revolver revolver_defaults;
    EXPECT_EQ(revolver_defaults.ammoToReload, 6);
    EXPECT_FLOAT_EQ(revolver_defaults.recoil, 10);
    EXPECT_EQ(revolver_defaults.bulletactivator, 6);
}

}  // namespace
