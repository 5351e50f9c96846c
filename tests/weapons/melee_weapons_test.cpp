// The knife, the bat and the chainsaw through the loop: strokes and their delayed blow, grips,
// the bat's "Jump" after a grenade throw, cutting and idling, the 0 / 0 ammunition line and the
// set-up check.
#include <algorithm>
#include <functional>
#include <set>

#include "platform/kit/fields.h"
#include "platform/kit/melee_trigger.h"
#include "platform/render/mesh_renderer.h"
#include "player/pickups.h"
#include "weapon_rig.h"
#include "weapons/baseball_bat.h"
#include "weapons/chainsaw.h"
#include "weapons/knife.h"

namespace {

using namespace engine;
using weapon_test::PlayerRig;

// damage_taken() subtracts the target's current health from this, so it must equal the health the
// target starts with, or damage would show before the first blow. Near one million, floats are
// 0.0625 apart, so blows of 50 and 1000 subtract exactly, while the saw's fractional damage per
// frame may be rounded; the saw tests compare with a tolerance.
constexpr float full_health = 1e6f;

// The player side with a melee weapon object, its two sources and a firer; the target stands
// within the melee ray's reach of 3 units.
struct MeleeRig : PlayerRig {
    // Tables hold the rigs of the three classes through this base.
    virtual ~MeleeRig() = default;
    Entity* weapon = nullptr;
    Animation* anim = nullptr;
    HitscanFirer* firer = nullptr;
    // Becomes myAudioSource, while the source below becomes fireAudioSource. Keeping the two apart
    // lets a test tell a stroke's sound from the sound of a grip change.
    AudioSource* sounds = nullptr;
    AudioSource* strokes = nullptr;

    // The clips, by name and length, are made once the player side is there.
    MeleeRig(const char* name, std::vector<std::pair<const char*, float>> clips) {
        target->entity().set_position({0, 0, 2});
        std::vector<const AnimationClip*> made;
        // The clips must exist before weapon_object() takes the list. The derived rigs later fetch
        // the same clips by name through find(), so a name there has to match one in the list
        // passed here.
        for (auto [clip_name, length] : clips) made.push_back(clip(clip_name, length));
        weapon = weapon_object(name, std::move(made));
        anim = weapon->find_component<Animation>();
        sounds = weapon->add_component<AudioSource>();
        strokes = weapon->add_component<AudioSource>();
        firer = firer_under(weapon);
    }
    const AnimationClip* find(const char* name) {
        return world->assets().find<AnimationClip>(name);
    }
    // Total since the rig was built, not since the last check. Tests with several strokes
    // therefore expect running sums, such as 50, 100 and 150 for the bat.
    float damage_taken() const { return full_health - target->health; }
    // Frames until the draw animation has ended.
    void settle() { world->step_frames(25); }
};

struct KnifeRig : MeleeRig {
    weapons::knife* knife = nullptr;

    KnifeRig()
        : MeleeRig("arms@knife", {{"stabA1", 0.5f},
                                  {"stabA2", 0.5f},
                                  {"stabA3", 0.5f},
                                  {"stabB1", 0.5f},
                                  {"stabB2", 0.5f},
                                  {"hideA", 0.3f},
                                  {"hideB", 0.3f},
                                  {"readytoA", 0.3f},
                                  {"switchB", 0.4f}}) {
        // The fields are filled after the component is added and before the world's first step.
        // Tests use the same gap to clear or replace a field once the rig is built and still have
        // the set-up check see the change.
        knife = weapon->add_component<weapons::knife>();
        knife->player = player_object;
        knife->myAudioSource = sounds;
        knife->fireAudioSource = strokes;
        knife->fireSounds = {sound("slash1", 0.2f), sound("slash2", 0.2f)};
        knife->readySound = sound("readyS", 0.2f);
        knife->fireAnimsA = {find("stabA1"), find("stabA2"), find("stabA3")};
        knife->fireAnimsB = {find("stabB1"), find("stabB2")};
        knife->hideA = find("hideA");
        knife->hideB = find("hideB");
        knife->readytoA = find("readytoA");
        // readytoB and switchA, which the class also has, stay unset. The knife must work without
        // them: the ammunition box test expects no error to be logged with this rig.
        knife->switchB = find("switchB");
        knife->rayfirer = &firer->entity();
        knife->grenadethrower = thrower;
    }
};

struct BatRig : MeleeRig {
    weapons::baseballbat* bat = nullptr;

    BatRig()
        : MeleeRig("arms@bat",
                   {{"swing1", 0.5f}, {"swing2", 0.5f}, {"ready", 0.3f}, {"hide", 0.3f}}) {
        bat = weapon->add_component<weapons::baseballbat>();
        bat->player = player_object;
        bat->myAudioSource = sounds;
        bat->fireAudioSource = strokes;
        bat->fireSounds = {sound("whoosh", 0.2f)};
        bat->readySound = sound("readyS", 0.2f);
        // Both swings last 0.5 s, so tests step 30 or 31 frames after the frame of the press to be
        // past one stroke before they start the next.
        bat->fireAnimsA = {find("swing1"), find("swing2")};
        bat->readyAnim = find("ready");
        bat->hideAnim = find("hide");
        bat->rayfirer = &firer->entity();
        bat->grenadethrower = thrower;
    }
};

// The saw's blade reaches into the target; the trigger's damage is 100 a second of contact.
struct ChainsawRig : MeleeRig {
    weapons::chainsaw* saw = nullptr;
    MeleeDamageTrigger* cutter = nullptr;
    MeshRenderer* chain = nullptr;

    ChainsawRig()
        : MeleeRig("arms@chainsaw",
                   {{"cut", 0.6f}, {"idle", 1.0f}, {"ready", 0.5f}, {"hide", 0.3f}}) {
        auto* target_body = target->entity().add_component<Rigidbody>();
        // With gravity off and the body kinematic, the target stays where the base rig put it. If
        // it drifted out of the blade, contact would end and the damage per second could not be
        // checked.
        target_body->use_gravity = false;
        target_body->is_kinematic = true;
        Entity* blade_volume = world->create_object("bladecollider", weapon);
        blade_volume->set_local_position({0, 0, 1.5f});
        auto* volume = blade_volume->add_component<BoxCollider>();
        // Centred 1.5 in front of the weapon and 1.5 deep, the box spans 0.75 to 2.25 along z,
        // which takes in the target's place at z = 2.
        volume->size = {0.5f, 0.5f, 1.5f};
        volume->is_trigger = true;
        cutter = blade_volume->add_component<MeleeDamageTrigger>();
        cutter->damage = 100;
        Entity* blade = world->create_object("blade", weapon);
        // The chain's movement is read from this renderer's "_panning" value, so it has to sit on
        // the object given to the saw as its blade.
        chain = blade->add_component<MeshRenderer>();

        saw = weapon->add_component<weapons::chainsaw>();
        saw->bladecollider = blade_volume;
        saw->player = player_object;
        saw->myAudioSource = sounds;
        saw->blade = blade;
        saw->fireAudioSource = strokes;
        saw->fireSound = sound("engine", 0.4f);
        saw->readySound = sound("readyS", 0.2f);
        saw->fireAnim = find("cut");
        saw->idleAnim = find("idle");
        saw->readyAnim = find("ready");
        saw->hideAnim = find("hide");
        saw->grenadethrower = thrower;
    }
    // The fallback of -1 tells three states apart: -1 means the saw has not set the value yet, 0
    // that it idles and 1 that it cuts.
    float panning() const { return chain->get_float("_panning", -1); }
    // Frames until the 0.5 s draw animation has ended.
    void settle() { world->step_frames(35); }
};

// One frame with "Jump" held: the frame a stroke starts in.
void press_jump(PlayerRig& rig) {
    // Input is read during the step, so the button has to be down before it. Releasing afterwards
    // means the next frame no longer sees it held. The step counts towards the stroke: 16 more
    // frames make 17, or 0.28 s.
    rig.world->input().hold_button("Jump");
    rig.world->step();
    rig.world->input().release_button("Jump");
}

// ---- knife ------------------------------------------------------------------------------------

TEST(KnifeTest, AStrokeDamagesWhatTheMeleeRayHitsAfterThreeTenthsOfASecond) {
    KnifeRig rig;
    rig.settle();
    // The firer is a separate object, so this shows that the knife has handed its own damage value
    // over by the time the draw has ended.
    EXPECT_FLOAT_EQ(rig.firer->damage, 1000);
    press_jump(rig);
    EXPECT_TRUE(rig.anim->is_playing());
    rig.world->step_frames(16);  // 0.28 s into the stroke
    EXPECT_EQ(rig.damage_taken(), 0);
    EXPECT_TRUE(rig.firer->last_shots().empty());
    rig.world->step_frames(3);  // 0.33 s
    EXPECT_FLOAT_EQ(rig.damage_taken(), 1000);
    // The shot list is checked as well as the health, so a blow that reached the target by some
    // way other than the melee ray would not pass.
    ASSERT_EQ(rig.firer->last_shots().size(), 1u);
    EXPECT_TRUE(rig.firer->last_shots()[0].hit);
    rig.world->step_frames(60);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 1000);  // one blow per stroke
}

TEST(KnifeTest, AStrokeBegunWhileAnotherPlaysIsRefusedAndHeldStrokesArePacedByTheirClips) {
    KnifeRig rig;
    rig.settle();
    press_jump(rig);
    std::string first = rig.anim->current();
    rig.world->step_frames(5);
    // Both ways of asking for a stroke are tried about 0.1 s into the first one: a direct call,
    // then the touch control held for five frames. Neither may change the clip or add a blow.
    rig.knife->fire();
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(5);
    rig.world->touch().release("Shoot");
    EXPECT_EQ(rig.anim->current(), first);
    // Long enough for a wrongly accepted second stroke to have landed its delayed blow, so a total
    // of 1000 shows that both requests were dropped and not queued.
    rig.world->step_frames(60);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 1000);

    // Held, the knife strikes again as soon as each 0.5 s stroke has ended: 30 frames apiece.
    rig.world->input().hold_button("Jump");
    // Strokes start at frames 1, 31 and so on up to 271, which makes ten in 300 frames. The last
    // one's blow falls due about frame 290, and with the single stroke from before the total is
    // eleven.
    rig.world->step_frames(10 * 30);
    rig.world->input().release_button("Jump");
    rig.world->step_frames(60);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 11 * 1000);
}

TEST(KnifeTest, StrokesPickTheirClipFromTheGripInHandAndTheirSoundFromTheList) {
    struct Case {
        const char* grip;
        bool switch_to_b;
        std::set<std::string> clips;
    };
    const Case cases[] = {
        {"A", false, {"stabA1", "stabA2", "stabA3"}},
        {"B", true, {"stabB1", "stabB2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        KnifeRig rig;
        // A fixed seed makes the random picks repeat from run to run. Without it, twelve strokes
        // could by chance miss one of the clips and fail the test now and then.
        rig.world->random().seed(7);
        rig.settle();
        if (c.switch_to_b) {
            rig.knife->doswitch();
            // The change of grip plays the 0.4 s switchB clip, 24 frames long, and a stroke asked
            // for during it could be refused; 25 frames just clear it.
            rig.settle();
        }
        std::set<std::string> seen;
        std::set<const AudioClip*> heard;
        for (int stroke = 0; stroke < 12; ++stroke) {
            press_jump(rig);
            EXPECT_EQ(c.clips.count(rig.anim->current()), 1u) << rig.anim->current();
            seen.insert(rig.anim->current());
            const AudioClip* s = rig.strokes->clip;
            // The clip is searched for in the knife's own list and not compared with a fixed one,
            // because the pick is random. The set collected below then shows that both sounds were
            // used.
            EXPECT_NE(std::find(rig.knife->fireSounds.begin(), rig.knife->fireSounds.end(), s),
                      rig.knife->fireSounds.end());
            heard.insert(s);
            EXPECT_GE(rig.strokes->pitch, 0.98f);
            EXPECT_LE(rig.strokes->pitch, 1.08f);
            EXPECT_TRUE(rig.strokes->is_playing());
            // With the frame spent in press_jump() this makes 32 frames, more than the 30 of a 0.5
            // s stroke, so the next press is not refused.
            rig.world->step_frames(31);
        }
        EXPECT_EQ(seen, c.clips);  // every clip of the grip in twelve strokes
        EXPECT_EQ(heard.size(), 2u);
    }
}

TEST(KnifeTest, TheAimControlChangesOnceToGripBUntilTheKnifeIsDrawnAgain) {
    struct Case {
        const char* how;
        std::function<void(Input&)> aim;
        bool switches;
    };
    // The two axis rows put the threshold between 0.1 and 0.5: slight movement of the control must
    // leave the grip alone, while half travel counts as a press.
    const Case cases[] = {
        {"button", [](Input& in) { in.hold_button("Aim"); }, true},
        {"axis 0.5", [](Input& in) { in.set_axis("Aim", 0.5f); }, true},
        {"axis 0.1", [](Input& in) { in.set_axis("Aim", 0.1f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        KnifeRig rig;
        rig.settle();
        c.aim(rig.world->input());
        rig.world->step();
        EXPECT_EQ(rig.knife->isA, !c.switches);
        EXPECT_EQ(rig.anim->is_playing("switchB"), c.switches);
        // The ready sound source is expected to play exactly when the grip changes, so the 0.1 row
        // also guards against a sound without a change.
        EXPECT_EQ(rig.sounds->is_playing(), c.switches);
    }

    KnifeRig rig;
    rig.settle();
    rig.world->input().hold_button("Aim");
    // Held through the draw: the change waits for the draw animation to end.
    rig.knife->entity().send_down("doNormal");
    rig.world->step();
    EXPECT_TRUE(rig.knife->isA);
    // Together with the step before, 26 frames have passed since the draw began. The 0.3 s draw
    // takes 18 of them, after which the aim control, still held, takes effect.
    rig.world->step_frames(25);
    EXPECT_FALSE(rig.knife->isA);
    // The 0.4 s switch clip and its 0.2 s sound have run out by now although the control is still
    // down. If holding it started the change again, one of them would still be playing.
    rig.world->step_frames(30);
    // In grip B the aim control does nothing more.
    EXPECT_FALSE(rig.anim->is_playing());
    EXPECT_FALSE(rig.sounds->is_playing());
    rig.world->input().release_button("Aim");

    rig.knife->entity().send_down("doRetract");
    EXPECT_TRUE(rig.anim->is_playing("hideB"));
    // Putting the knife away and drawing it again must bring back grip A. The hide clip is checked
    // on both sides of this because it follows the grip in hand: hideB before, hideA after.
    rig.knife->entity().set_active(false);
    rig.world->step();
    rig.knife->entity().set_active(true);
    rig.knife->entity().send_down("doNormal");
    EXPECT_TRUE(rig.knife->isA);
    EXPECT_TRUE(rig.anim->is_playing("readytoA"));
    rig.settle();
    rig.knife->entity().send_down("doRetract");
    EXPECT_TRUE(rig.anim->is_playing("hideA"));
}

TEST(KnifeTest, AStrokeCutOffByPuttingTheKnifeAwaySendsNoDamage) {
    KnifeRig rig;
    rig.settle();
    press_jump(rig);
    // Eleven frames into the stroke, about 0.18 s, the blow due at 0.3 s is still pending when the
    // knife is switched off.
    rig.world->step_frames(10);
    rig.knife->entity().set_active(false);
    rig.world->step_frames(30);
    rig.knife->entity().set_active(true);
    rig.knife->entity().send_down("doNormal");
    // Stepping on while the knife is active again matters: a blow that had merely been paused
    // would have time to land here. The pending blow has to be dropped, not resumed.
    rig.world->step_frames(60);
    EXPECT_EQ(rig.damage_taken(), 0);
    EXPECT_TRUE(rig.firer->last_shots().empty());
    // The next stroke strikes as usual.
    press_jump(rig);
    rig.world->step_frames(30);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 1000);
}

TEST(KnifeTest, WithNoStrokeSoundsTheKnifeSaysSoOnceAndStrikesSilently) {
    KnifeRig rig;
    rig.knife->fireSounds.clear();
    rig.settle();
    // A second draw gives the knife another chance to report the empty list, and the two strokes
    // below give it two more. The error count at the end must still be one.
    rig.knife->entity().send_down("doNormal");
    rig.settle();
    for (int stroke = 0; stroke < 2; ++stroke) {
        press_jump(rig);
        EXPECT_FALSE(rig.strokes->is_playing());
        rig.world->step_frames(31);
    }
    EXPECT_FLOAT_EQ(rig.damage_taken(), 2000);
    EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
    EXPECT_TRUE(rig.world->log().contains("\"fireSounds\""));
    EXPECT_TRUE(rig.world->log().contains("arms@knife"));
}

// ---- bat --------------------------------------------------------------------------------------

TEST(BaseballBatTest, AfterAGrenadeThrowTouchStrikesButJumpWaitsForTheNextDraw) {
    BatRig rig;
    rig.settle();
    press_jump(rig);
    rig.world->step_frames(30);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 50);

    rig.world->input().hold_button("ThrowGrenade");
    // One frame with the control down is enough to start the throw: the bat begins to retract and
    // the thrower object is switched on within that same frame.
    rig.world->step();
    rig.world->input().release_button("ThrowGrenade");
    EXPECT_TRUE(rig.bat->retract);
    EXPECT_TRUE(rig.thrower->active_self());
    rig.world->step();
    EXPECT_FALSE(rig.bat->canfire);
    // With the two steps before, 51 frames have passed since the throw began. It lasts 0.8 s,
    // which is 48 frames, so the bat must be back up and the thrower off.
    rig.world->step_frames(49);  // the 0.8 s throw
    EXPECT_FALSE(rig.bat->retract);
    EXPECT_FALSE(rig.thrower->active_self());

    rig.world->input().hold_button("Jump");
    // Forty frames are longer than a whole stroke and its delayed blow, so an accepted "Jump"
    // would show in the damage. The unchanged 50 proves that it was refused, not just late.
    rig.world->step_frames(40);
    rig.world->input().release_button("Jump");
    EXPECT_FALSE(rig.anim->is_playing());
    EXPECT_FLOAT_EQ(rig.damage_taken(), 50);

    rig.world->touch().hold("Shoot");
    rig.world->step();
    rig.world->touch().release("Shoot");
    rig.world->step_frames(30);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 100);

    // The draw message is what lets "Jump" strike again. The stroke by touch just before shows
    // that the bat itself was already able to strike.
    rig.bat->entity().send_down("doNormal");
    rig.settle();
    press_jump(rig);
    rig.world->step_frames(30);
    EXPECT_FLOAT_EQ(rig.damage_taken(), 150);
}

TEST(BaseballBatTest, StrokesUseOnlyItsOneGripAndTheModelSinksWhileAGrenadeIsThrown) {
    BatRig rig;
    // The two positions differ in y alone, -0.1 against -1, so reading the height is enough to
    // tell whether the model is up or lowered.
    rig.bat->normalposition = {0.2f, -0.1f, 0.3f};
    rig.bat->retractPos = {0.2f, -1, 0.3f};
    rig.world->random().seed(3);
    rig.settle();
    std::set<std::string> seen;
    for (int stroke = 0; stroke < 8; ++stroke) {
        press_jump(rig);
        seen.insert(rig.anim->current());
        rig.world->step_frames(31);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"swing1", "swing2"}));
    EXPECT_NEAR(rig.weapon->local_position().y, -0.1f, 1e-4f);
    rig.bat->granat();
    // Half a second in, the 0.8 s throw is still running and the model must already have reached
    // the lowered position. The 60 frames after that cover the rest of the throw and leave about
    // 42 for the way back up.
    rig.world->step_frames(30);
    EXPECT_NEAR(rig.weapon->local_position().y, -1, 1e-4f);
    rig.world->step_frames(60);
    EXPECT_NEAR(rig.weapon->local_position().y, -0.1f, 1e-4f);
}

// ---- chainsaw ---------------------------------------------------------------------------------

TEST(ChainsawTest, HoldingTheTriggerCutsAndReleasingItIdlesInTheSameFrame) {
    ChainsawRig rig;
    rig.settle();
    EXPECT_FALSE(rig.cutter->is_on());
    EXPECT_TRUE(rig.anim->is_playing("idle"));
    EXPECT_FLOAT_EQ(rig.anim->state("idle")->speed, 0.2f);
    // Zero and not -1: idling has to write the value itself, so a saw that left the renderer
    // untouched would fail here.
    EXPECT_EQ(rig.panning(), 0);
    EXPECT_EQ(rig.damage_taken(), 0);

    rig.world->touch().hold("Shoot");
    rig.world->step();
    EXPECT_TRUE(rig.cutter->is_on());
    EXPECT_TRUE(rig.strokes->is_playing());
    EXPECT_TRUE(rig.strokes->loop);
    EXPECT_EQ(rig.strokes->clip, rig.saw->fireSound);
    EXPECT_EQ(rig.panning(), 1);
    EXPECT_EQ(rig.anim->current(), "cut");
    EXPECT_FLOAT_EQ(rig.anim->state("cut")->speed, 1);
    // One second of cutting: about 100 damage to the target standing in the blade.
    rig.world->step_frames(60);
    // The frame of the press also cuts, so contact lasts about 61 frames, or 1.02 s, for some 102
    // damage at 100 a second. The tolerance takes up a frame more or less and the rounding of the
    // health.
    EXPECT_NEAR(rig.damage_taken(), 100, 5);
    // The engine clip lasts 0.4 s, so after a full second it can still be heard only because it
    // loops.
    EXPECT_TRUE(rig.strokes->is_playing());  // the engine sound loops on

    rig.world->touch().release("Shoot");
    rig.world->step();
    EXPECT_FALSE(rig.cutter->is_on());
    EXPECT_FALSE(rig.strokes->is_playing());
    EXPECT_EQ(rig.panning(), 0);
    EXPECT_EQ(rig.anim->current(), "idle");
    // Contact with the blade goes on after the release, as nothing has moved. Damage must stand
    // still because the trigger is off, not because the target has left it.
    float cut = rig.damage_taken();
    rig.world->step_frames(60);
    EXPECT_FLOAT_EQ(rig.damage_taken(), cut);

    // "Jump" cuts the same way, again and again.
    for (int round = 0; round < 3; ++round) {
        rig.world->input().hold_button("Jump");
        rig.world->step_frames(30);
        EXPECT_TRUE(rig.cutter->is_on());
        rig.world->input().release_button("Jump");
        rig.world->step();
        EXPECT_FALSE(rig.cutter->is_on());
    }
    // Three rounds of 30 frames are 0.5 s of cutting each, so 50 damage a round and 150 in all.
    // The wider tolerance allows for frame errors at the start and end of each round.
    EXPECT_NEAR(rig.damage_taken(), cut + 150, 10);
    EXPECT_EQ(rig.selector->currentammo, 0);
    EXPECT_EQ(rig.selector->totalammo, 0);
}

TEST(ChainsawTest, WhileDrawnOrPutAwayHoldingTheTriggerNeitherCutsNorIdles) {
    ChainsawRig rig;
    rig.world->input().hold_button("Jump");
    // Stops five frames short of the draw's 30, so the checks stay clear of the exact frame in
    // which it ends. The ten frames after the loop then cross that point.
    for (int frame = 0; frame < 25; ++frame) {  // the 0.5 s draw
        rig.world->step();
        EXPECT_FALSE(rig.cutter->is_on());
        EXPECT_FALSE(rig.strokes->is_playing());
        EXPECT_EQ(rig.panning(), -1);  // never set
        EXPECT_EQ(rig.anim->current(), "ready");
    }
    rig.world->step_frames(10);
    EXPECT_TRUE(rig.cutter->is_on());
    EXPECT_EQ(rig.panning(), 1);

    // Put away while cutting: the saw stays as it was until the hide animation has ended.
    rig.weapon->send_down("doRetract");
    rig.world->step();
    EXPECT_EQ(rig.anim->current(), "hide");
    EXPECT_TRUE(rig.anim->is_playing("hide"));
    // Switching the object off cuts the hide animation short with "Jump" still held. Blade and
    // engine sound must both stop anyway, as no later frame of the saw will see a release.
    rig.weapon->set_active(false);
    rig.world->step();
    EXPECT_FALSE(rig.cutter->is_on());
    EXPECT_FALSE(rig.strokes->is_playing());

    // Drawn again, with the trigger still held: the draw holds it off once more.
    rig.weapon->set_active(true);
    rig.weapon->send_down("doNormal");
    rig.world->step();
    EXPECT_FALSE(rig.cutter->is_on());
    EXPECT_TRUE(rig.anim->is_playing("ready"));
    // The button has been down the whole time, so cutting starts again from the held state once
    // the draw has ended; a fresh press is not needed.
    rig.world->step_frames(35);
    EXPECT_TRUE(rig.cutter->is_on());
}

TEST(ChainsawTest, AGrenadeThrowSwitchesTheBladeOffAndLowersTheSaw) {
    ChainsawRig rig;
    rig.saw->retractPos = {0, -1, 0};
    rig.settle();
    rig.world->touch().hold("Shoot");
    rig.world->step_frames(5);
    // Not while the cut animation plays.
    rig.saw->granat();
    EXPECT_FALSE(rig.saw->retract);
    rig.world->touch().release("Shoot");
    // The idle clip loops on after the cut has faded, so the throw below starts with an animation
    // playing. Just asking whether something plays would block the grenade for good.
    rig.world->step_frames(30);  // the cut clip fades out

    // From idle the grenade control throws: the idle clip does not hold it off.
    rig.saw->granat();
    EXPECT_TRUE(rig.saw->retract);
    rig.world->touch().hold("Shoot");
    // A third of a second into the throw, the saw must already be fully lowered, and the held
    // trigger must not switch the blade on while canfire is false.
    rig.world->step_frames(20);
    EXPECT_FALSE(rig.saw->canfire);
    EXPECT_FALSE(rig.cutter->is_on());
    EXPECT_NEAR(rig.weapon->local_position().y, -1, 1e-4f);
    // Sixty frames since the throw began exceed its 48. The trigger was not let go, so the blade
    // comes back on by itself once the saw may cut again.
    rig.world->step_frames(40);  // the 0.8 s throw has ended
    EXPECT_FALSE(rig.saw->retract);
    EXPECT_TRUE(rig.cutter->is_on());
}

TEST(ChainsawTest, FireAndFire2OnlySetAndClearRezaniWhileActive) {
    ChainsawRig rig;
    rig.settle();
    rig.saw->fire();
    EXPECT_TRUE(rig.saw->rezani);
    // No frame is stepped after fire(), so this shows that the call records the request in rezani
    // and leaves the damage trigger alone.
    EXPECT_FALSE(rig.cutter->is_on());
    rig.saw->fire2();
    EXPECT_FALSE(rig.saw->rezani);
    rig.weapon->set_active(false);
    // On an inactive saw the call must leave rezani unset, or the stale request would still be
    // there when the saw is next drawn.
    rig.saw->fire();
    EXPECT_FALSE(rig.saw->rezani);
}

// ---- all three --------------------------------------------------------------------------------

// A rig of one melee class, the component under test and the name of its object, so that tables
// can run the same steps over each class.
struct AnyMelee {
    // Owns the world and everything in it, including the component below, which is valid only as
    // long as this rig lives. Moving the struct moves the pointer and not the rig, so the
    // component's address stays good.
    std::unique_ptr<MeleeRig> rig;
    Component* weapon = nullptr;
};

AnyMelee make_knife() {
    auto r = std::make_unique<KnifeRig>();
    // The component must be read before r is moved from. Braced initialisers run left to right, so
    // reading r->knife inside the return would go through an already empty pointer.
    Component* w = r->knife;
    return {std::move(r), w};
}
AnyMelee make_bat() {
    auto r = std::make_unique<BatRig>();
    Component* w = r->bat;
    return {std::move(r), w};
}
AnyMelee make_chainsaw() {
    auto r = std::make_unique<ChainsawRig>();
    Component* w = r->saw;
    return {std::move(r), w};
}

// The casts are unchecked: each helper may be used only on a rig from the matching make function.
// Rows of the set-up table must therefore pair the two correctly.
weapons::knife* knife_of(AnyMelee& m) { return static_cast<weapons::knife*>(m.weapon); }
weapons::baseballbat* bat_of(AnyMelee& m) { return static_cast<weapons::baseballbat*>(m.weapon); }
weapons::chainsaw* saw_of(AnyMelee& m) { return static_cast<weapons::chainsaw*>(m.weapon); }

TEST(MeleeWeaponsTest, TheAmmunitionLineReadsZeroOfZero) {
    for (auto make : {make_knife, make_bat, make_chainsaw}) {
        AnyMelee m = make();
        SCOPED_TRACE(m.weapon->class_name());
        MeleeRig& rig = *m.rig;
        rig.world->step();
        EXPECT_EQ(rig.selector->currentammo, 0);
        EXPECT_EQ(rig.selector->totalammo, 0);
        // Values that a melee weapon would not set itself. Reading zero again afterwards shows
        // that the weapon writes the line anew and does not just leave it as it found it.
        rig.selector->currentammo = 7;
        rig.selector->totalammo = 42;
        rig.world->input().hold_button("Jump");
        rig.world->step_frames(40);
        EXPECT_EQ(rig.selector->currentammo, 0);
        EXPECT_EQ(rig.selector->totalammo, 0);
    }
}

TEST(MeleeWeaponsSetupTest, AMissingReferenceIsReportedOnceAndTheWeaponStaysUnusable) {
    struct Case {
        AnyMelee (*make)();
        const char* field;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // what they change comes in through the argument.
        void (*break_it)(AnyMelee&);
    };
    const Case cases[] = {
        {make_knife, "rayfirer", [](AnyMelee& m) { knife_of(m)->rayfirer = nullptr; }},
        {make_knife, "player", [](AnyMelee& m) { knife_of(m)->player = nullptr; }},
        {make_knife, "fireAudioSource",
         [](AnyMelee& m) { knife_of(m)->fireAudioSource = nullptr; }},
        {make_knife, "fireAnimsA", [](AnyMelee& m) { knife_of(m)->fireAnimsA.clear(); }},
        // A clip the weapon's animation player does not hold, and a list with a hole in it.
        {make_knife, "fireAnimsB",
         [](AnyMelee& m) { knife_of(m)->fireAnimsB.push_back(m.rig->clip("elsewhere", 0.5f)); }},
        {make_knife, "fireAnimsB", [](AnyMelee& m) { knife_of(m)->fireAnimsB.push_back(nullptr); }},
        {make_knife, "switchB", [](AnyMelee& m) { knife_of(m)->switchB = nullptr; }},
        {make_knife, "hideB", [](AnyMelee& m) { knife_of(m)->hideB = nullptr; }},
        {make_bat, "rayfirer", [](AnyMelee& m) { bat_of(m)->rayfirer = nullptr; }},
        {make_bat, "fireAnimsA", [](AnyMelee& m) { bat_of(m)->fireAnimsA.clear(); }},
        {make_bat, "readyAnim", [](AnyMelee& m) { bat_of(m)->readyAnim = nullptr; }},
        {make_bat, "myAudioSource", [](AnyMelee& m) { bat_of(m)->myAudioSource = nullptr; }},
        {make_chainsaw, "bladecollider", [](AnyMelee& m) { saw_of(m)->bladecollider = nullptr; }},
        // An object without the melee damage trigger.
        {make_chainsaw, "bladecollider",
         [](AnyMelee& m) { saw_of(m)->bladecollider = saw_of(m)->blade; }},
        {make_chainsaw, "blade", [](AnyMelee& m) { saw_of(m)->blade = nullptr; }},
        {make_chainsaw, "idleAnim", [](AnyMelee& m) { saw_of(m)->idleAnim = nullptr; }},
        {make_chainsaw, "player", [](AnyMelee& m) { saw_of(m)->player = nullptr; }},
    };
    for (const Case& c : cases) {
        AnyMelee m = c.make();
        SCOPED_TRACE(m.weapon->class_name() + " " + c.field);
        // Done before the first step, so the set-up check meets the broken field the first time it
        // runs.
        c.break_it(m);
        MeleeRig& rig = *m.rig;
        // With both controls held throughout, a weapon that still worked would strike, cut or
        // change its grip. That gives the checks for no animation and no damage something to
        // catch.
        rig.world->input().hold_button("Jump");
        rig.world->input().hold_button("Aim");
        rig.settle();
        // A second draw must neither revive the weapon nor report the fault again, which is why
        // exactly one error is expected after it.
        rig.weapon->send_down("doNormal");
        rig.world->step_frames(30);
        EXPECT_FALSE(rig.anim->is_playing());
        EXPECT_EQ(rig.damage_taken(), 0);
        EXPECT_EQ(rig.world->log().count(LogLevel::error), 1u);
        // The field name is looked for with its quotation marks, so a longer name containing it,
        // or the word in running text, does not count as a match.
        EXPECT_TRUE(rig.world->log().contains("\"" + std::string(c.field) + "\""));
        EXPECT_TRUE(rig.world->log().contains(rig.weapon->name()));
    }
}

TEST(MeleeWeaponsTest, TheClassesAreRegisteredWithTheirFieldsInOrderAndTheirDefaults) {
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        // Lists just the fields whose starting value is checked; the others appear in the names
        // alone.
        std::vector<std::pair<std::string, Json>> defaults;
    };
    const Case cases[] = {
        {"knife",
         {"normalposition",  "speed",      "player",     "myAudioSource",
          "fireAudioSource", "fireSounds", "readySound", "fireAnimsA",
          "fireAnimsB",      "hideA",      "hideB",      "readytoA",
          "readytoB",        "switchA",    "switchB",    "isA",
          "fireAnimSpeed",   "inaccuracy", "force",      "damage",
          "range",           "retractPos", "retract",    "rayfirer",
          "grenadethrower"},
         {{"speed", 2},
          {"isA", true},
          {"fireAnimSpeed", 1.1},
          {"inaccuracy", 0.02},
          {"force", 500},
          {"damage", 1000},
          {"range", 2},
          {"retract", false}}},
        {"baseballbat",
         {"normalposition", "speed",           "player",       "weaponRoot",    "twohanded",
          "myAudioSource",  "fireAudioSource", "fireSounds",   "readySound",    "fireAnimsA",
          "fireAnimSpeed",  "inaccuracy",      "force",        "damage",        "range",
          "readyAnim",      "hideAnim",        "retractPos",   "retract",       "canfire",
          "rayfirer",       "grenadethrower",  "runXrotation", "wantedrotation"},
         {{"speed", 2},
          {"fireAnimSpeed", 1.1},
          {"inaccuracy", 0.02},
          {"force", 500},
          {"damage", 50},
          {"range", 2},
          {"retract", false},
          {"canfire", true},
          {"runXrotation", 20}}},
        {"chainsaw",
         {"bladecollider",  "normalposition", "retractPos",      "speed",     "player",
          "myAudioSource",  "blade",          "fireAudioSource", "fireSound", "readySound",
          "smoothdamping",  "fireAnim",       "fireAnimSpeed",   "idleAnim",  "idleAnimSpeed",
          "readyAnim",      "hideAnim",       "weaponcamera",    "retract",   "canfire",
          "grenadethrower", "rezani"},
         {{"speed", 1},
          {"smoothdamping", 2},
          {"fireAnimSpeed", 1},
          {"idleAnimSpeed", 0.2},
          {"retract", false},
          {"canfire", true},
          {"rezani", false}}},
    };
    PlayerRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassInfo* info = rig.world->registry().find(c.name);
        ASSERT_NE(info, nullptr);
        std::vector<std::string> names;
        for (const FieldInfo& f : info->fields) names.push_back(f.name);
        // Compares whole lists, so a field that is added, dropped, renamed or moved in a class
        // fails here until the table is changed to match.
        EXPECT_EQ(names, c.fields);
        // Created by its registered name, as opposed to the typed calls in the rigs. No frame is
        // stepped in this test, so the unset references do not matter and the fields still hold
        // their defaults.
        Component* w = rig.player_object->add_component(c.name);
        ASSERT_NE(w, nullptr);
        for (const auto& [field, value] : c.defaults) {
            std::optional<Json> got = read_field(*w, field);
            ASSERT_TRUE(got) << field;
            // Numbers need a tolerance because a value such as 1.1 held as a float differs from
            // the double in the table by about 2e-8. Booleans are compared exactly.
            if (value.is_boolean()) EXPECT_EQ(*got, value) << field;
            else EXPECT_NEAR(got->get<double>(), value.get<double>(), 1e-6) << field;
        }
    }
}

TEST(MeleeWeaponsTest, AnAmmunitionBoxTouchedWithAMeleeWeaponInHandStays) {
    for (auto make : {make_knife, make_bat, make_chainsaw}) {
        AnyMelee m = make();
        SCOPED_TRACE(m.weapon->class_name());
        MeleeRig& rig = *m.rig;
        auto* collider = rig.player_object->add_component<BoxCollider>();
        // Lets the weapon start up before the box is touched, so the player side already knows
        // that a melee weapon is in hand.
        rig.world->step();
        Entity* o = rig.world->create_object("ammo box");
        o->add_component<BoxCollider>();
        auto* box = o->add_component<player::Ammo>();
        // The contact is delivered by a direct call, so the test does not depend on where the two
        // colliders stand or on a physics step.
        box->on_trigger_enter(*collider);
        EXPECT_FALSE(box->pouzito);
        EXPECT_EQ(rig.world->log().count(LogLevel::error), 0u);
    }
}

}  // namespace
