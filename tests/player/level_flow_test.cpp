// The mission flow on the fixture scene: monsters and the kill counter from the mission index,
// boxes one second in, the blinking hint, kills leading to a win, pause and next level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "menus/pref_keys.h"
#include "platform/ui/labels.h"
#include "platform/audio/audio_source.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::playercontroller;

// Each test drives the real player controller in a small scene by hand: it calls the controller's
// methods, steps the world frame by frame and reads the HUD, the stored preferences and the time
// scale. The world owns everything in the scene, so pc stays valid only until the next load or
// scene change.
class LevelFlowTest : public ::testing::Test {
protected:
    // Builds a fresh world on every call, so a test that loads twice carries nothing over. The old
    // world goes, and with it each pointer taken from it.
    void load(int level) {
        world = testing_support::quiet_world();
        // The preferences go in before the scene is loaded, because the mission is set up from the
        // stored level. Money and xp both start at 1000, the base the payout checks subtract.
        world->prefs().set_int("level", level);
        world->prefs().set_int("money", 1000);
        world->prefs().set_float("xp", 1000);
        world->load_scene_now("vitals_fixture");
        world->step();
        pc = world->first_tagged("Player")->find_component<playercontroller>();
    }
    // Asks for activity in the tree, so an object whose own flag is on still counts as hidden
    // under an inactive parent. The path must exist, as the result of the lookup is used
    // unchecked.
    bool active(const char* path) { return world->find_path(path)->active_in_tree(); }
    std::string text(const char* path) { return world->find_path(path)->find_component<Text>()->text; }

    std::unique_ptr<World> world;
    playercontroller* pc = nullptr;
};

TEST_F(LevelFlowTest, MonstersAndCounterComeFromTheMissionIndex) {
    const std::tuple<int, size_t, const char*> cases[] = {
        {0, 7, "Kill: 7 fat ogres"}, {30, 7, "Kill: 7 ice golems"}, {15, 4, "Kill: 4 phoenixes"},
        {59, 6, "Kill: 6 manticoras"}};
    for (auto [level, count, line] : cases) {
        load(level);
        auto monsters = world->all_tagged("Monster");
        ASSERT_EQ(monsters.size(), count) << level;
        // Monster i has to stand exactly on point i, so both the order and the use of the first
        // points are checked. With level 15 only points 0 to 3 are compared.
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(monsters[i]->position(), pc->poleMist[i]->position());
        }
        EXPECT_EQ(text("HUD/Kill"), line);
    }
}

TEST_F(LevelFlowTest, TheLastMissionHasNoNextLevelControl) {
    load(59);
    // The panel is opened by hand first. While it is closed its children count as inactive, and
    // the check on the control below would pass for every level.
    world->find_path("HUD/Win panel")->set_active(true);
    EXPECT_FALSE(active("HUD/Win panel/Next level"));
    load(58);
    world->find_path("HUD/Win panel")->set_active(true);
    EXPECT_TRUE(active("HUD/Win panel/Next level"));
}

TEST_F(LevelFlowTest, ThirtyFiveBoxesOneSecondIn) {
    load(0);
    // load has already run one step, so this makes 59 at sixty steps a second, just short of one
    // second. The two further steps bring it to 61, past the mark.
    world->step_frames(58);
    EXPECT_TRUE(world->all_tagged("AmmoBox").empty());
    world->step_frames(2);
    EXPECT_EQ(world->all_tagged("AmmoBox").size(), 20u);
    EXPECT_EQ(world->all_tagged("HPBox").size(), 10u);
    EXPECT_EQ(world->all_tagged("ARBox").size(), 5u);
    for (const char* tag : {"AmmoBox", "HPBox", "ARBox"}) {
        for (Entity* box : world->all_tagged(tag)) {
            bool near_a_point = false;
            for (auto& point : pc->Spawn) {
                Vec3 d = box->position() - point->position();
                // A box may lie from 4 below to 3 above its point in x and z and must sit exactly
                // 1 higher. One matching point is enough, since the box does not say which it came
                // from.
                near_a_point = near_a_point || (d.x >= -4 && d.x <= 3 && d.z >= -4 && d.z <= 3 && d.y == 1);
            }
            EXPECT_TRUE(near_a_point);
        }
    }
}

TEST_F(LevelFlowTest, TheHintBlinksSevenTimesAndPausesWithTheGame) {
    load(0);
    EXPECT_FALSE(active("HUD/Hint"));
    int shown_frames = 0, blinks = 0;
    bool was = false;
    // Six hundred frames are ten seconds, longer than seven blinks need, so an eighth blink in
    // that time would be counted too.
    for (int i = 0; i < 60 * 10; ++i) {
        world->step();
        bool now = active("HUD/Hint");
        shown_frames += now;
        // Adds one only on the frame where the hint goes from hidden to shown. A hint that stays
        // on for sixty frames adds 60 to shown_frames but 1 to blinks.
        blinks += now && !was;
        was = now;
    }
    EXPECT_EQ(blinks, 7);
    // Seven blinks of about one second give 420 frames. The tolerance of 7 lets each blink be one
    // frame longer or shorter.
    EXPECT_NEAR(shown_frames, 7 * 60, 7);
}

TEST_F(LevelFlowTest, TheLastKillWinsTwoSecondsLaterAndPays) {
    load(0);
    world->random().seed(3);
    // The kills are reported by calling the controller directly; no monster is hurt. Level 0
    // starts at 7, so six calls leave 1 and the seventh, made apart, starts the win.
    for (int i = 0; i < 6; ++i) pc->odpocetKonce();
    EXPECT_EQ(text("HUD/Kill"), "Kill: 1 fat ogres");
    pc->odpocetKonce();
    EXPECT_EQ(text("HUD/Kill"), "Kill: 0 fat ogres");
    // After 119 frames the two seconds are not over and time still runs. Two more frames pass the
    // mark, and the win stops time.
    world->step_frames(119);
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    world->step_frames(2);
    EXPECT_FLOAT_EQ(world->time_scale(), 0);
    int money = world->prefs().get_int("money");
    float xp = world->prefs().get_float("xp");
    // Counted from the starting 1000, the coins gained lie in 300 to 899 and the xp in 300 to 999.
    // The payout line must name the same sum as the change in the stored money.
    EXPECT_GE(money, 1300);
    EXPECT_LE(money, 1899);
    EXPECT_GE(xp, 1300);
    EXPECT_LE(xp, 1999);
    EXPECT_EQ(text("HUD/Win panel/Payout"), "You gained " + std::to_string(money - 1000) + "$");
    EXPECT_TRUE(active("HUD/Win panel"));
    EXPECT_FALSE(active("HUD/Pause button"));
    EXPECT_TRUE(world->find_path("HUD/Win panel")->find_component<AudioSource>()->is_playing() ||
                world->time_scale() == 0);
}

// Wins level 0 with the store near its limits; the coins paid are read from the payout line.
TEST_F(LevelFlowTest, APayoutNearTheIntLimitHoldsTheBalanceThereInsteadOfWrapping) {
    constexpr int int_max = std::numeric_limits<int>::max();
    // A payout is at least 300, so the second and third balances always pass the limit. From
    // int_max - 899 even the largest payout, 899, lands exactly on int_max and needs no cut.
    const std::pair<int, float> cases[] = {
        {1000, 1000},
        {int_max, 2147483647.0f},
        {int_max - 100, 3e38f},
        {int_max - 899, 1e9f},
        // Past 2^24 a float sum would drop coins; the sum is exact.
        {16777217, 16777217.0f}};
    for (auto [money, xp] : cases) {
        SCOPED_TRACE(money);
        load(0);
        // Written after the load and before the kills, so the payout has to add to the balance in
        // the store at the time of the win.
        world->prefs().set_int("money", money);
        world->prefs().set_float("xp", xp);
        for (int i = 0; i < 7; ++i) pc->odpocetKonce();
        world->step_frames(121);
        ASSERT_FLOAT_EQ(world->time_scale(), 0);
        std::string line = text("HUD/Win panel/Payout");
        // Cuts off the words before the number; stoi then stops at the dollar sign. The payout is
        // random, so the expected balance is built from what was really paid.
        int paid = std::stoi(line.substr(std::string("You gained ").size()));
        ASSERT_GE(paid, 300);
        ASSERT_LE(paid, 899);
        // The sum is made in 64 bits because int_max + 300 does not fit in an int. Only afterwards
        // is it cut to the limit.
        const int64_t want = std::min<int64_t>(int64_t{money} + paid, int_max);
        EXPECT_EQ(world->prefs().get_int("money"), want);
        float xp_after = world->prefs().get_float("xp");
        // Checked on its own because infinity would pass the comparison below. That one allows
        // equality: adding a few hundred to 3e38 leaves a float unchanged.
        EXPECT_TRUE(std::isfinite(xp_after));
        EXPECT_GE(xp_after, xp);
        EXPECT_GE(game::player_level(xp_after), game::player_level(xp));
    }
}

// The same call opens and closes the pause. Options swaps two pages inside the menu, and the test
// goes back to the first page before closing.
TEST_F(LevelFlowTest, PausingTwiceRestoresTimeAndTheHud) {
    load(0);
    pc->pause();
    EXPECT_FLOAT_EQ(world->time_scale(), 0);
    EXPECT_TRUE(active("HUD/Pause menu"));
    EXPECT_FALSE(active("HUD/Pause button"));
    pc->options();
    EXPECT_TRUE(active("HUD/Pause menu/Options"));
    EXPECT_FALSE(active("HUD/Pause menu/Pause page"));
    pc->optionsBack();
    pc->pause();
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
    EXPECT_FALSE(active("HUD/Pause menu"));
    EXPECT_TRUE(active("HUD/Pause button"));
    EXPECT_TRUE(active("HUD/Controls"));
}

TEST_F(LevelFlowTest, NextLevelOutsideTheMapsOnlyRaisesTheMissionIndex) {
    load(4);
    pc->nextLevel();
    // A scene change may take effect on a later step, so a few frames pass before the scene name
    // is checked.
    world->step_frames(3);
    EXPECT_EQ(world->prefs().get_int("level"), 5);
    EXPECT_EQ(world->active_scene(), "vitals_fixture");
    EXPECT_NE(world->first_tagged("Player"), nullptr);
}

// Does not use load, because the build list and the scene's name have to be in place before the
// controller asks for the next level.
TEST_F(LevelFlowTest, NextLevelAfterTheLastLevelSceneIsTheFirstLevelOfTheBuildList) {
    world = testing_support::quiet_world();
    world->prefs().set_int("level", 9);
    // The fixture plays the part of the sixth level; the list names a third one first.
    world->set_build_list({"menu", "Hra 3", "Hra 6"});
    // Loads the fixture's file under the name "Hra 6", so the controller takes itself to be in the
    // last level of the list and must go back to "Hra 3", the first one after the menu.
    world->load_scene_file_now(world->options().content_dir / "scenes" / "vitals_fixture.json",
                               "Hra 6");
    world->step();
    pc = world->first_tagged("Player")->find_component<playercontroller>();
    pc->nextLevel();
    EXPECT_EQ(world->prefs().get_int("level"), 10);
    // The shipped "Hra 3" loads in the background and takes over.
    for (int i = 0; i < 30 && world->active_scene() != "Hra 3"; ++i) world->step();
    EXPECT_EQ(world->active_scene(), "Hra 3");
    EXPECT_FALSE(world->log().contains("unknown scene \"Hra\""));
}

TEST_F(LevelFlowTest, AStoredIndexOutsideTheTablesIsReportedNotReadPastTheEnd) {
    // The last mission has index 59, so 60 is the first one outside.
    load(60);
    EXPECT_TRUE(world->all_tagged("Monster").empty());
    EXPECT_TRUE(world->log().contains("stored level 60 has no mission row"));
    pc->odpocetKonce();
    // A win comes about 120 frames after the last kill. At 200 frames time still runs, so a kill
    // reported without a mission does not end the level.
    world->step_frames(200);
    EXPECT_FLOAT_EQ(world->time_scale(), 1);
}

}  // namespace
