// The game-over sequence through the engine loop on a level fixture whose player really dies:
// the advert request at 2 s, the loss panel at 3 s, frozen time, a level without the ads object,
// repeated deaths, and the panel's restart and menu buttons.
#include "menus/game_over.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/ui/controls.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using game::GameOver;

constexpr float frame = 1.0f / 60.0f;

class GameOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("game_over_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        // A main menu of its own, laid over the content, so the menu button has a scene to reach.
        std::ofstream(dir / "scenes" / "menu.json") << R"({"objects": [{"name": "Test menu"}]})";
        WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs = {dir};
        world = app::make_world(options);
        world->prefs().set_int("level", 12);
        world->prefs().set_int("money", 1500);
        world->prefs().set_int("ReklamaZacatek", 7);
        world->load_scene_now("game_over_fixture");
        world->step();
        game_over = world->find_path("Level/Player Root")->find_component<GameOver>();
    }
    void TearDown() override {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    // The ads object with the ad layer's interstitial placement on the scripted ad service.
    Component* add_ads_object() {
        Entity* ads = world->create_object("Ads");
        ads->set_tag(std::string(game::ads_tag));
        world->keep_across_scenes(ads);
        return ads->add_component(game::interstitial_class);
    }
    // How many interstitial requests the placement has taken (it logs each one it shows).
    size_t adverts_shown() const {
        size_t n = 0;
        for (const LogEntry& e : world->log().entries())
            n += e.text.rfind("Showing Ad: ", 0) == 0 ? 1 : 0;
        return n;
    }
    // The player's health runs out; returns the game time of the frame it died in.
    double kill_player() {
        auto* pc = world->first_tagged("Player")->find_component<player::playercontroller>();
        pc->regen = 0;
        pc->hitpoints = 0;
        world->step();
        EXPECT_EQ(world->first_tagged("Player"), nullptr);
        return world->time();
    }
    // Steps until `done` holds; the game time that passed since `from`, or -1 after `limit` s.
    double time_until(double from, const std::function<bool()>& done, float limit = 10) {
        for (int i = 0; i < static_cast<int>(limit / frame) + 2; ++i) {
            world->step();
            if (done()) return world->time() - from;
        }
        return -1;
    }
    bool panel_shown() { return world->find_path("Game over UI/Loss panel")->active_in_tree(); }
    bool joystick_shown() { return world->find_path("Game over UI/Joystick")->active_in_tree(); }

    std::filesystem::path dir;
    std::unique_ptr<World> world;
    GameOver* game_over = nullptr;
};

TEST_F(GameOverTest, DeathAsksForAnAdvertAtTwoSecondsAndShowsThePanelAtThree) {
    Component* ads = add_ads_object();
    ASSERT_NE(ads, nullptr);
    EXPECT_FALSE(panel_shown());
    double died = kill_player();
    EXPECT_EQ(world->prefs().get_int("ReklamaZacatek"), 0);
    double advert = time_until(died, [&] { return adverts_shown() == 1; });
    EXPECT_GE(advert, 2.0 - 1e-4);
    EXPECT_LT(advert, 2.0 + frame);
    EXPECT_FALSE(panel_shown());
    EXPECT_TRUE(joystick_shown());
    double panel = time_until(died, [&] { return panel_shown(); });
    EXPECT_GE(panel, 3.0 - 1e-4);
    EXPECT_LT(panel, 3.0 + frame);
    EXPECT_FALSE(joystick_shown());
    world->step_frames(300);
    EXPECT_EQ(adverts_shown(), 1u);
}

TEST_F(GameOverTest, WithoutTheAdsObjectThePanelStillComes) {
    size_t warnings = world->log().count(LogLevel::warning);
    size_t errors = world->log().count(LogLevel::error);
    double died = kill_player();
    double panel = time_until(died, [&] { return panel_shown(); });
    EXPECT_GE(panel, 3.0 - 1e-4);
    EXPECT_LT(panel, 3.0 + frame);
    EXPECT_EQ(world->log().count(LogLevel::warning), warnings);
    EXPECT_EQ(world->log().count(LogLevel::error), errors);
}

TEST_F(GameOverTest, FrozenTimeHoldsTheSequenceUntilItRunsAgain) {
    Component* ads = add_ads_object();
    ASSERT_NE(ads, nullptr);
    double died = kill_player();
    world->step_frames(60);  // one second in
    world->set_time_scale(0);
    world->step_frames(600);
    EXPECT_EQ(adverts_shown(), 0u);
    EXPECT_FALSE(panel_shown());
    world->set_time_scale(1);
    double advert = time_until(died, [&] { return adverts_shown() == 1; });
    EXPECT_NEAR(advert, 2.0, frame + 1e-4);
    double panel = time_until(died, [&] { return panel_shown(); });
    EXPECT_NEAR(panel, 3.0, frame + 1e-4);
}

// Every death asks the placement again, two seconds on; the placement itself turns down a request
// that comes within a minute of the one it showed.
TEST_F(GameOverTest, EachDeathAsksForItsOwnAdvert) {
    Component* ads = add_ads_object();
    ASSERT_NE(ads, nullptr);
    double died = kill_player();
    EXPECT_NEAR(time_until(died, [&] { return adverts_shown() == 1; }), 2.0, frame + 1e-4);
    world->step_frames(28 * 60);
    Entity* root = world->find_path("Level/Player Root");
    // 30 s after the first: asked, and turned down within the minute.
    ASSERT_TRUE(root->send_message("smrt", {}, Require::yes));
    world->step_frames(3 * 60);
    EXPECT_EQ(adverts_shown(), 1u);
    EXPECT_TRUE(panel_shown());
    world->step_frames(58 * 60);
    // 91 s after the first: shown again, two seconds on.
    ASSERT_TRUE(root->send_message("smrt", {}, Require::yes));
    double third = world->time();
    EXPECT_NEAR(time_until(third, [&] { return adverts_shown() == 2; }), 2.0, frame + 1e-4);
    world->step_frames(2 * 60);
    EXPECT_TRUE(panel_shown());
}

TEST_F(GameOverTest, AnAdsObjectWithoutAPlacementIsReportedAndThePanelComes) {
    Entity* ads = world->create_object("Ads");
    ads->set_tag(std::string(game::ads_tag));
    double died = kill_player();
    EXPECT_GT(time_until(died, [&] { return panel_shown(); }), 0);
    EXPECT_TRUE(world->log().contains("the ads object \"Ads\" has no InterstitialAd"));
}

TEST_F(GameOverTest, RestartPlaysTheSameMissionAgain) {
    Component* ads = add_ads_object();
    ASSERT_NE(ads, nullptr);
    double died = kill_player();
    ASSERT_GT(time_until(died, [&] { return panel_shown(); }), 0);
    // Pressed twice before the switch, with time frozen (as under a full-screen advert): still one
    // fresh level, running again.
    world->set_time_scale(0);
    world->find_path("Game over UI/Loss panel/Restart")->find_component<Button>()->click();
    world->find_path("Game over UI/Loss panel/Restart")->find_component<Button>()->click();
    world->step_frames(5);
    EXPECT_EQ(world->active_scene(), "game_over_fixture");
    EXPECT_EQ(world->all_tagged("Player").size(), 1u);
    EXPECT_FALSE(panel_shown());
    EXPECT_EQ(world->prefs().get_int("level"), 12);
    EXPECT_EQ(world->time_scale(), 1);
    EXPECT_EQ(world->all_tagged("orvelads").size(), 1u);
    EXPECT_EQ(world->first_tagged("orvelads")->find_component(game::interstitial_class), ads);
}

TEST_F(GameOverTest, MenuGoesBackToTheMainMenuWithoutTouchingTheStore) {
    double died = kill_player();
    ASSERT_GT(time_until(died, [&] { return panel_shown(); }), 0);
    auto before = world->prefs().entries();
    world->find_path("Game over UI/Loss panel/Menu")->find_component<Button>()->click();
    world->step_frames(5);
    EXPECT_EQ(world->active_scene(), "menu");
    EXPECT_NE(world->find_path("Test menu"), nullptr);
    EXPECT_EQ(world->prefs().entries(), before);
}

}  // namespace
