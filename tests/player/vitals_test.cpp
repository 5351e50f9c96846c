// The player's vitals on the fixture scene through the real loop: hits split between armour and
// health, HUD lines, regeneration, the pain overlay, hurt sounds, the view kick, death and the
// settings applied when the player is created.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fixture_receiver.h"
#include "platform/ui/labels.h"
#include "platform/audio/audio_source.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::playercontroller;

// Stands in for the recoil camera's script: records the view kicks.
class KickProbe : public Component {
public:
    // The handler is bound under the message name, so a message sent as "dorecoil" to the object
    // carrying the probe ends up in the method below.
    static void describe(ClassBuilder<KickProbe>& b) { b.handler("dorecoil", &KickProbe::dorecoil); }
    void dorecoil(float v) { kicks.push_back(v); }
    // Holds one entry per message in order of arrival, so a test can check both the size of a kick
    // and that there was exactly one.
    std::vector<float> kicks;
};

// SetUp only prepares an empty world; each test calls load() itself, because preferences, quality
// level and time scale have to be set beforehand to be seen when the player is created. Calling
// load() again within a test gives a fresh player and points pc at it.
class VitalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->registry().add<KickProbe>("KickProbe");
    }
    // Loads the fixture with the settings the main menu stores on a first run.
    void load(bool with_settings = true) {
        // The three values differ from one another, so a setting that landed in the wrong place
        // would show. Without them the keys stay unset.
        if (with_settings) {
            world->prefs().set_float("Yosa", 70);
            world->prefs().set_float("Xosa", 50);
            world->prefs().set_float("audio", 0.5f);
        }
        world->load_scene_now("vitals_fixture");
        // The first frame runs before a test takes over, so the health line has already been
        // written when the test reads it.
        world->step();
        pc = world->first_tagged("Player")->find_component<playercontroller>();
        ASSERT_NE(pc, nullptr);
    }
    std::string text(const char* path) { return world->find_path(path)->find_component<Text>()->text; }
    // Sent by name through the entity, not called directly, so the message binding is exercised
    // too. The effects are there on return, with no frame in between.
    void hit(float damage) { pc->entity().send_message("Damage", damage); }

    std::unique_ptr<World> world;
    // Not owned: the component belongs to the world, and the pointer is no longer valid once the
    // player is destroyed.
    playercontroller* pc = nullptr;
};

struct Split {
    float armour, health, damage;
    float armour_after, health_after;
    const char* armour_line;
};

TEST_F(VitalsTest, AHitComesOffArmourWhileAnyIsLeftOtherwiseOffHealth) {
    const Split cases[] = {
        {5, 1000, 100, 0, 1000, "Armor  : 0"},       // the excess is lost, not carried to health
        {0, 1000, 100, 0, 900, "Armor  : 0"},
        {1000, 1000, 30, 970, 1000, "Armor  : 97"},
        {0.5f, 500, 1, 0, 500, "Armor  : 0"},
        {0, 0, 10, 0, -10, "Armor  : 0"},            // a hit after death still counts
    };
    load();
    for (const Split& c : cases) {
        // Both values are set anew for each case and no frame runs in the loop, so regeneration
        // and death cannot disturb the sums. It also means the armour line must be rewritten by
        // the hit itself.
        pc->ARpoints = c.armour;
        pc->hitpoints = c.health;
        hit(c.damage);
        EXPECT_FLOAT_EQ(pc->ARpoints, c.armour_after) << c.armour << "/" << c.damage;
        EXPECT_FLOAT_EQ(pc->hitpoints, c.health_after) << c.armour << "/" << c.damage;
        EXPECT_EQ(text("HUD/Armor"), c.armour_line);
    }
}

TEST(DisplayedPoints, TenthsRoundedHalfToEvenNeverBelowZero) {
    // Ties go to the even neighbour: 25 is 2.5 and shows 2, 35 is 3.5 and shows 4, 995 is 99.5 and
    // shows 100.
    const std::pair<float, int> cases[] = {{1000, 100}, {25, 2}, {35, 4}, {-40, 0}, {994, 99},
                                           {995, 100}, {5, 0}, {15, 2}, {0, 0}, {3000, 300}};
    for (auto [points, shown] : cases) EXPECT_EQ(playercontroller::displayed_points(points), shown) << points;
}

TEST_F(VitalsTest, HealthLineShowsTheStateAsOfThePlayersStep) {
    load();
    pc->ARpoints = 0;
    hit(75);
    EXPECT_EQ(text("HUD/Health"), "Health : 100");  // rewritten by the next frame, not by the hit
    // With regeneration off, 1000 - 75 leaves 925, which is 92.5 and rounds to the even 92. Any
    // gain in this frame would tip it to 93.
    pc->regen = 0;
    world->step();
    EXPECT_EQ(text("HUD/Health"), "Health : 92");
}

TEST_F(VitalsTest, HudLinesHoldPointsPastTheIntRangeToIt) {
    const float inf = std::numeric_limits<float>::infinity();
    // Points are divided by ten before the limit applies: 2.1e10 becomes 2100000000 and still fits
    // an int, while 3e10 becomes 3000000000 and is held at the largest one. Not-a-number shows as
    // 0.
    const std::pair<float, const char*> cases[] = {{inf, "2147483647"},     {3e10f, "2147483647"},
                                                   {2.1e10f, "2100000000"}, {-inf, "0"},
                                                   {-3e10f, "0"},           {std::nanf(""), "0"}};
    for (auto [points, shown] : cases) {
        SCOPED_TRACE(points);
        // A case with health below zero kills the player during its step, so every case starts
        // from a newly loaded one.
        load();
        pc->ARpoints = points;
        pc->hitpoints = points;
        // The armour line is refreshed by this message, the health line by the step that follows.
        pc->entity().send_message("armorText");
        world->step();
        EXPECT_EQ(text("HUD/Armor"), std::string("Armor  : ") + shown);
        EXPECT_EQ(text("HUD/Health"), std::string("Health : ") + shown);
    }
}

TEST_F(VitalsTest, RegenerationHasNoClampAndStopsWhileAMonsterHits) {
    load();
    // Regeneration runs at 100 points a second, so 0.1 s adds 10. Since 995 is below 1000 the
    // whole gain is added, and the result passes the ceiling.
    pc->hitpoints = 995;
    world->step(0.1f);
    EXPECT_FLOAT_EQ(pc->hitpoints, 1005);
    world->step(0.1f);
    EXPECT_FLOAT_EQ(pc->hitpoints, 1005);  // at or above the ceiling nothing is added

    pc->hitpoints = 500;
    // While this flag is 1 nothing is added, even over 120 frames. Once it is cleared, half a
    // second brings 50 points.
    world->prefs().set_int("utok", 1);
    world->step_frames(120);
    EXPECT_FLOAT_EQ(pc->hitpoints, 500);
    world->prefs().set_int("utok", 0);
    world->step(0.5f);
    EXPECT_FLOAT_EQ(pc->hitpoints, 550);
}

TEST_F(VitalsTest, CreatingThePlayerClearsTheMonsterHitFlag) {
    world->prefs().set_int("utok", 1);
    load();
    EXPECT_EQ(world->prefs().get_int("utok"), 0);
    // The flag is stored as 0, not deleted; reading the value alone could not tell the two apart.
    EXPECT_TRUE(world->prefs().has_key("utok"));
}

TEST_F(VitalsTest, PainOverlayStartsClearAndFadesTowardsLostHealth) {
    load();
    Image* overlay = world->find_path("HUD/Pain flash")->find_component<Image>();
    EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
    pc->regen = 0;
    pc->hitpoints = 250;
    world->step();
    // The target is the share of health lost: 1 - 250 / 1000 = 0.75.
    EXPECT_FLOAT_EQ(overlay->fade_target(), 0.75f);
    // A new fade starts every frame, so the overlay closes in on its target step by step.
    world->step_frames(300);
    EXPECT_NEAR(overlay->alpha(), 0.75f, 0.01f);
    // Fades run on scaled time: a frozen game keeps the overlay where it is.
    pc->hitpoints = 1000;
    world->set_time_scale(0);
    world->step_frames(30);
    EXPECT_NEAR(overlay->alpha(), 0.75f, 0.01f);
}

TEST_F(VitalsTest, HurtSoundsRotateAndDoNotOverlap) {
    load();
    AudioSource* source = pc->myAudioSource.get();
    // Enough armour to absorb all the hits of this test, so health is never touched and the player
    // lives through the whole loop.
    pc->ARpoints = 100000;
    hit(1);
    ASSERT_TRUE(source->is_playing());
    const AudioClip* first = source->clip;
    // The clip just played is expected at the front of the list, and the next hit has to choose a
    // different one.
    EXPECT_EQ(pc->hurtsounds[0], first);
    float pitch = source->pitch;
    EXPECT_GE(pitch, 0.9f);
    EXPECT_LE(pitch, 1.0f);
    hit(1);  // still playing: no second sound
    EXPECT_EQ(source->clip, first);
    EXPECT_EQ(source->pitch, pitch);
    EXPECT_EQ(pc->hurtsounds[0], first);

    const AudioClip* last = first;
    for (int i = 0; i < 40; ++i) {
        world->step_frames(40);  // longer than any clip at the lowest pitch
        ASSERT_FALSE(source->is_playing());
        hit(1);
        EXPECT_NE(source->clip, last) << "the same clip twice in a row";
        last = source->clip;
    }
    // Every clip is still in the list exactly once.
    std::vector<const AudioClip*> clips = pc->hurtsounds;
    // Sorting brings equal pointers together, which std::unique needs to find them. It works on a
    // copy, so the player's own order stays as it was.
    std::sort(clips.begin(), clips.end());
    EXPECT_EQ(std::unique(clips.begin(), clips.end()), clips.end());
    EXPECT_EQ(clips.size(), 3u);
}

TEST_F(VitalsTest, NoHurtSoundBelowZeroHealthButOneAtExactlyZero) {
    load();
    AudioSource* source = pc->myAudioSource.get();
    pc->ARpoints = 0;
    // Health before the hit decides: -1 drops to -2 in silence, while 0 drops to -1 and still
    // gives a sound. Judged after the hit, both would be silent.
    pc->hitpoints = -1;
    hit(1);
    EXPECT_FALSE(source->is_playing());
    pc->hitpoints = 0;
    hit(1);
    EXPECT_TRUE(source->is_playing());
}

TEST_F(VitalsTest, AHitKicksTheViewByAThird) {
    load();
    // The probe has to be on the recoil camera before the hit, since it records only what arrives
    // from then on. Damage of 90 gives a kick of 90 / 3 = 30.
    auto* kick = pc->recoilCamera->add_component<KickProbe>();
    hit(90);
    ASSERT_EQ(kick->kicks.size(), 1u);
    EXPECT_FLOAT_EQ(kick->kicks[0], 30);
    EXPECT_TRUE(world->log().contains("90"));
}

TEST_F(VitalsTest, DeathAtZeroLeavesADeadCopyTellsTheParentAndDestroysThePlayer) {
    load();
    auto* receiver = world->find_path("Level/Player Root")->find_component<testing_support::FixtureReceiver>();
    // Without this, regeneration could lift the tiny remainder and the test would not show that
    // any health above zero keeps the player alive.
    pc->regen = 0;
    pc->hitpoints = 0.01f;
    world->step();
    ASSERT_NE(world->first_tagged("Player"), nullptr);
    EXPECT_EQ(receiver->smrt_count, 0);

    Vec3 where = pc->entity().position();
    pc->hitpoints = 0;
    // The reference turns false when the component is destroyed, whereas pc itself could not be
    // asked. The position is saved above for the same reason.
    Ref<playercontroller> ref(pc);
    world->step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(world->first_tagged("Player"), nullptr);
    EXPECT_EQ(receiver->smrt_count, 1);
    auto dead = world->all_tagged("DeadPlayer");
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0]->position(), where);
    EXPECT_EQ(text("HUD/Health"), "Health : 0");  // the rest of the frame still ran
    // Further frames must not announce the death a second time.
    world->step_frames(10);
    EXPECT_EQ(receiver->smrt_count, 1);
}

TEST_F(VitalsTest, DeathWithoutAGameOverScriptIsReportedAndPlayGoesOn) {
    load();
    // The receiver is switched off and destroyed, and a frame passes, before health drops, so the
    // death message finds nobody to take it.
    world->find_path("Level/Player Root")->find_component<testing_support::FixtureReceiver>()->set_enabled(false);
    world->destroy(world->find_path("Level/Player Root")->find_component<testing_support::FixtureReceiver>());
    world->step();
    pc->hitpoints = -5;
    world->step();
    EXPECT_TRUE(world->log().contains("\"smrt\" has no receiver"));
    world->step_frames(5);
    EXPECT_EQ(world->all_tagged("DeadPlayer").size(), 1u);
}

TEST_F(VitalsTest, SettingsAreAppliedWhenThePlayerIsCreatedAndWrittenBackBySliders) {
    load();
    EXPECT_FLOAT_EQ(world->listener_volume(), 0.5f);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("VerticalFreeLook"), 70);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 50);
    ASSERT_EQ(pc->slidery.size(), 3u);
    // Slider order is vertical look, horizontal look, volume. Moving one updates both the stored
    // preference and the live value at once, without a frame.
    EXPECT_FLOAT_EQ(pc->slidery[0]->value(), 70);
    EXPECT_FLOAT_EQ(pc->slidery[1]->value(), 50);
    EXPECT_FLOAT_EQ(pc->slidery[2]->value(), 0.5f);

    pc->slidery[1]->set_value(120);
    pc->slidery[0]->set_value(15);
    pc->slidery[2]->set_value(0.25f);
    EXPECT_FLOAT_EQ(world->prefs().get_float("Xosa"), 120);
    EXPECT_FLOAT_EQ(world->prefs().get_float("Yosa"), 15);
    EXPECT_FLOAT_EQ(world->prefs().get_float("audio"), 0.25f);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 120);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("VerticalFreeLook"), 15);
    EXPECT_FLOAT_EQ(world->listener_volume(), 0.25f);
}

TEST_F(VitalsTest, SettingsNeverStoredReadAsZero) {
    load(false);
    EXPECT_FLOAT_EQ(world->listener_volume(), 0);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("VerticalFreeLook"), 0);
    EXPECT_FLOAT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 0);
}

TEST_F(VitalsTest, ViewDistanceFollowsTheQualityLevel) {
    const std::pair<int, float> levels[] = {{0, 45}, {1, 50}, {2, 55}, {3, 65}, {4, 70}, {5, 80}};
    for (auto [level, far_plane] : levels) {
        // Set before loading, because the far plane is checked on a player created under that
        // level.
        world->set_quality_level(level);
        load();
        EXPECT_FLOAT_EQ(pc->Kamera->far_clip_plane, far_plane) << level;
    }
}

TEST_F(VitalsTest, TheLevelAlwaysStartsRunning) {
    // A time scale of 0 stands for a game left frozen; creating the player has to set it back to
    // 1.
    world->set_time_scale(0);
    load();
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_FLOAT_EQ(pc->cameranextposition, pc->camerahighposition);
    EXPECT_FLOAT_EQ(pc->speed, pc->normalspeed);
}

}  // namespace
