// The level frame as Hra places it: the frame's own references point into this level's copy of
// it, the level's spawn places and box points reach the player, the sky comes from the level's
// Atmosphere, and a death in the running level goes through GameOver on the player's parent to
// the advert request at 2 s and the loss panel at 3 s, whose buttons restart the mission or go to
// the main menu.
#include <gtest/gtest.h>

#include <functional>

#include "menus/ads_layer.h"
#include "menus/game_over.h"
#include "menus/pref_keys.h"
#include "platform/ads/scripted_ads.h"
#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/labels.h"
#include "platform/ui/layout.h"
#include "player/player_controller.h"
#include "support/level_frame_paths.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using game::GameOver;
using player::playercontroller;
using testing_support::in_hud;

constexpr float frame = 1.0f / 60.0f;

class LevelFrame : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->prefs().set_int(game::pref::mission, 3);
        world->load_scene_now("Hra");
        world->step();
    }
    Entity* at(const std::string& path) {
        Entity* o = world->find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    playercontroller* player() {
        Entity* p = world->first_tagged("Player");
        return p ? p->find_component<playercontroller>() : nullptr;
    }
    // The ads object as the menu leaves it: kept across scenes, with the interstitial placement.
    void add_ads_object() {
        Entity* ads = world->create_object("Ads");
        ads->set_tag(std::string(game::ads_tag));
        world->keep_across_scenes(ads);
        ASSERT_NE(ads->add_component(game::interstitial_class), nullptr);
    }
    // The interstitials the scripted ad service was asked to show.
    size_t adverts_shown() const {
        return engine::ads::scripted_ads(*world)->calls_of("show").size();
    }
    // Two blows through the player's own damage path: the first takes the armour, the second
    // the health. Returns the game time of the frame the player died in.
    double kill_player() {
        playercontroller* pc = player();
        EXPECT_NE(pc, nullptr);
        if (!pc) return world->time();
        pc->Damage(5000);
        world->step(frame);
        pc->Damage(5000);
        world->step(frame);
        EXPECT_EQ(world->first_tagged("Player"), nullptr);
        return world->time();
    }
    double time_until(double from, const std::function<bool()>& done, float limit = 10) {
        for (int i = 0; i < static_cast<int>(limit / frame) + 2; ++i) {
            world->step(frame);
            if (done()) return world->time() - from;
        }
        return -1;
    }
    bool shown(const std::string& hud_path) { return at(in_hud(hud_path))->active_in_tree(); }

    std::unique_ptr<World> world;
};

TEST_F(LevelFrame, TheFramesPartsAreWiredInsideThisLevel) {
    Entity* root = at(testing_support::frame_root);
    ASSERT_NE(root, nullptr);
    auto* game_over = root->find_component<GameOver>();
    ASSERT_NE(game_over, nullptr);
    EXPECT_EQ(game_over->prohra.get(), at(in_hud("Loss panel")));
    EXPECT_EQ(game_over->joystick.get(), at(in_hud("Controls/Joystick")));
    EXPECT_FALSE(shown("Loss panel"));
    EXPECT_TRUE(shown("Controls/Joystick"));

    playercontroller* pc = player();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(&pc->entity(), at("Level/Player Root/Player"));
    // The frame's own paths land on this copy, not on the stored template.
    EXPECT_EQ(&pc->healthtext.get()->entity(), at(in_hud("Health")));
    EXPECT_EQ(&pc->zvuk.get()->entity(), at(in_hud("Win panel")));
    // The level's overrides: its ten spawn places in order and its box points.
    ASSERT_EQ(pc->poleMist.size(), 10u);
    EXPECT_EQ(pc->poleMist.front().get(), at("Level/Spawn places/S1"));
    EXPECT_EQ(pc->poleMist.back().get(), at("Level/Spawn places/S10"));
    EXPECT_EQ(pc->GrandChild.get(), at("Level/Box points"));
    EXPECT_EQ(pc->dinoNaInst.size(), 60u);
    // The HUD's buttons reach the player of this copy.
    auto* pause = at(in_hud("Pause button"))->find_component<Button>();
    ASSERT_NE(pause, nullptr);
    pause->click();
    world->step(frame);
    EXPECT_TRUE(shown("Pause menu"));
    EXPECT_EQ(world->time_scale(), 0);
}

TEST_F(LevelFrame, TheCameraClearsToTheLevelsSky) {
    auto* scene = world->system<RenderScene>();
    scene->set_collect_draw_lists(true);
    world->step(frame);
    Camera* cam = at("Level/Player Root/Player/Camera")->find_component<Camera>();
    ASSERT_NE(cam, nullptr);
    bool found = false;
    for (const CameraView& v : scene->frame().views) {
        if (!v.clear_color) continue;
        found = true;
        EXPECT_FLOAT_EQ(v.background.r, 0.66f);
        EXPECT_FLOAT_EQ(v.background.g, 0.72f);
        EXPECT_FLOAT_EQ(v.background.b, 0.78f);
        EXPECT_FLOAT_EQ(v.fog_color.b, 0.78f);
    }
    EXPECT_TRUE(found);
}

TEST_F(LevelFrame, DeathAsksForAnAdvertAtTwoSecondsAndShowsTheLossPanelAtThree) {
    add_ads_object();
    world->step_frames(120, frame);  // the first weapon drawn, the level running
    double died = kill_player();
    EXPECT_EQ(world->prefs().get_int(game::pref::advert_at_start), 0);
    EXPECT_NE(at(testing_support::frame_root), nullptr);
    double advert = time_until(died, [&] { return adverts_shown() == 1; });
    EXPECT_GE(advert, 2.0 - 1e-4);
    EXPECT_LT(advert, 2.0 + 2 * frame);
    EXPECT_FALSE(shown("Loss panel"));
    EXPECT_TRUE(shown("Controls/Joystick"));
    double panel = time_until(died, [&] { return shown("Loss panel"); });
    EXPECT_GE(panel, 3.0 - 1e-4);
    EXPECT_LT(panel, 3.0 + 2 * frame);
    EXPECT_FALSE(shown("Controls/Joystick"));
    EXPECT_EQ(at(in_hud("Loss panel/Title"))->find_component<Text>()->text, "You died");
    // The panel alone takes pointer and key input: the pause button beside it reaches nothing.
    EXPECT_EQ(layout_ui(*world, {1280, 720}).input_root, at(in_hud("Loss panel")));
    world->step_frames(120, frame);
    EXPECT_EQ(adverts_shown(), 1u);
}

TEST_F(LevelFrame, RestartFromTheLossPanelPlaysTheSameMissionAgain) {
    double died = kill_player();
    ASSERT_GT(time_until(died, [&] { return shown("Loss panel"); }), 0);
    auto* restart = at(in_hud("Loss panel/Restart"))->find_component<Button>();
    ASSERT_NE(restart, nullptr);
    restart->click();
    restart->click();
    world->step_frames(5, frame);
    EXPECT_EQ(world->active_scene(), "Hra");
    EXPECT_EQ(world->all_tagged("Player").size(), 1u);
    EXPECT_FALSE(shown("Loss panel"));
    EXPECT_TRUE(shown("Controls/Joystick"));
    EXPECT_EQ(world->prefs().get_int(game::pref::mission), 3);
    // The fresh level's frame dies and shows its panel just the same.
    world->step_frames(60, frame);
    died = kill_player();
    EXPECT_GT(time_until(died, [&] { return shown("Loss panel"); }), 0);
}

// The button writes nothing itself (the main menu then runs its own start).
TEST_F(LevelFrame, MenuFromTheLossPanelGoesToTheMainMenu) {
    double died = kill_player();
    ASSERT_GT(time_until(died, [&] { return shown("Loss panel"); }), 0);
    auto before = world->prefs().entries();
    at(in_hud("Loss panel/Menu"))->find_component<Button>()->click();
    EXPECT_EQ(world->prefs().entries(), before);
    world->step_frames(5, frame);
    EXPECT_EQ(world->active_scene(), "menu");
    EXPECT_EQ(world->find_path(testing_support::frame_root), nullptr);
}

}  // namespace
