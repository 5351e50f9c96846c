// The product's start on a fresh install: the first-run and control-settings values are in the
// store before the first scene, so the level plays with sound, a working look sensitivity and the
// first-run loadout; values a player already has stay as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/child_process.h"
#include "app/game_setup.h"
#include "menus/pref_keys.h"
#include "platform/ui/controls.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

const std::string weapon_root = "Level/Player Root/Player/Camera/Weapon Root/";

std::vector<std::string> carried(engine::World& world) {
    engine::Entity* player = world.find_path("Level/Player Root/Player");
    if (!player) return {};
    for (const auto& c : player->components()) {
        if (const engine::FieldInfo* f = c->class_info().find_field("Weapons")) {
            std::vector<std::string> out;
            for (const auto& w : f->write(*c))
                out.push_back(w.is_string() ? w.get<std::string>() : "");
            out.resize(3);
            return out;
        }
    }
    return {};
}

TEST(ProductStartTest, AFreshInstallPlaysWithTheFirstRunValues) {
    auto world = testing_support::quiet_world();
    world->prefs().open_in_memory();
    app::run_start_blocks(world->prefs());
    world->load_scene_now("test_range");
    world->step();
    EXPECT_EQ(world->listener_volume(), 1.0f);
    EXPECT_EQ(carried(*world),
              (std::vector<std::string>{weapon_root + "arms@pistol", weapon_root + "arms@smg",
                                        weapon_root + "arms@PDR"}));
    EXPECT_EQ(world->prefs().get_int("2"), 1);
    world->load_scene_now("vitals_fixture");
    world->step();
    EXPECT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 60.0f);
    EXPECT_EQ(world->touch().sensitivity("VerticalFreeLook"), 60.0f);
}

TEST(ProductStartTest, APlayersOwnValuesAreKept) {
    auto world = testing_support::quiet_world();
    engine::Prefs& prefs = world->prefs();
    prefs.open_in_memory();
    prefs.set_int("ad", 0);
    prefs.set_int("firstweapon", 3);
    prefs.set_int("money", 55);
    prefs.set_float("Yosa", 30);
    prefs.set_float("Xosa", 40);
    prefs.set_float("audio", 0.25f);
    app::run_start_blocks(prefs);
    // A second start changes nothing either.
    app::run_start_blocks(prefs);
    EXPECT_EQ(prefs.get_int("money"), 55);
    EXPECT_FALSE(prefs.has_key("secondweapon"));
    world->load_scene_now("test_range");
    world->step();
    EXPECT_EQ(world->listener_volume(), 0.25f);
    EXPECT_EQ(carried(*world)[0], weapon_root + "arms@pistol2");
    world->load_scene_now("vitals_fixture");
    world->step();
    EXPECT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 40.0f);
    EXPECT_EQ(world->touch().sensitivity("VerticalFreeLook"), 30.0f);
}

// The last part of each carried weapon's path: the weapon, wherever the level puts the player.
std::vector<std::string> carried_weapons(engine::World& world) {
    std::vector<std::string> out;
    engine::Entity* player = world.first_tagged("Player");
    if (!player) return out;
    for (const auto& c : player->components()) {
        if (const engine::FieldInfo* f = c->class_info().find_field("Weapons")) {
            for (const auto& w : f->write(*c)) {
                std::string path = w.is_string() ? w.get<std::string>() : "";
                out.push_back(path.substr(path.rfind('/') + 1));
            }
            out.resize(3);
        }
    }
    return out;
}

// Steps until the named scene is in play, at most `frames` frames.
bool reach_scene(engine::World& world, const std::string& scene, int frames) {
    for (int n = 0; n < frames && world.active_scene() != scene; ++n) world.step();
    return world.active_scene() == scene;
}

void click(engine::World& world, const std::string& path) {
    engine::Entity* button = world.find(path);
    ASSERT_NE(button, nullptr) << path;
    button->find_component<engine::Button>()->click();
    world.step();
}

// The game as shipped, started as `play` starts it, on an empty store: the loading screen leads
// to the menu, the first-run values are in the store, and the first mission started from the
// menu plays with them. A second start on the same store keeps what the player has.
TEST(ProductStartTest, AnEmptyStoreGoesThroughTheLoadingScreenAndTheMenuIntoAMission) {
    fs::path dir = fs::temp_directory_path() / ("sixtyhunts-first-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "second start");
        engine::WorldOptions options;
        options.echo_log = false;
        options.content_dir = app::default_content_dir();  // the shipped content alone
        auto world = app::make_world(options);
        engine::Prefs& prefs = world->prefs();
        prefs.open(dir / "prefs.json");
        if (run == 0) EXPECT_FALSE(prefs.has_key("ad"));
        std::string first = app::start_product(*world);
        EXPECT_EQ(first, "loading");
        world->load_scene_now(first);
        ASSERT_TRUE(reach_scene(*world, "menu", 30));
        EXPECT_EQ(prefs.get_float("audio"), run == 0 ? 1.0f : 0.5f);
        EXPECT_EQ(prefs.get_float("Xosa"), 60.0f);
        EXPECT_EQ(prefs.get_float("Yosa"), 60.0f);
        EXPECT_EQ(prefs.get_int("firstweapon"), 0);
        EXPECT_EQ(prefs.get_int("secondweapon"), 2);
        EXPECT_EQ(prefs.get_int("thirdweapon"), 4);
        for (const char* owned : {"0", "2", "4"}) EXPECT_EQ(prefs.get_int(owned), 1) << owned;
        EXPECT_EQ(prefs.get_int("money"), 1000);
        EXPECT_EQ(world->log().count(engine::LogLevel::error), 0u);

        // The first mission, as the player picks it.
        click(*world, "Menu/Main buttons/Play");
        click(*world, "Menu/Missions/Pages/Page 1/Mission 1");
        ASSERT_TRUE(reach_scene(*world, "Hra", 30));
        world->step_frames(3);
        EXPECT_EQ(prefs.get_int("level"), 0);
        EXPECT_EQ(carried_weapons(*world),
                  (std::vector<std::string>{"arms@pistol", "arms@smg", "arms@PDR"}));
        EXPECT_EQ(world->listener_volume(), run == 0 ? 1.0f : 0.5f);
        EXPECT_EQ(world->touch().sensitivity("HorizontalFreeLook"), 60.0f);
        EXPECT_EQ(world->touch().sensitivity("VerticalFreeLook"), 60.0f);
        // The player turns the volume down in the level's settings before the next start.
        prefs.set_float("audio", 0.5f);
        prefs.checkpoint();
    }
    fs::remove_all(dir);
}

// The demo as a user runs it, on the fresh store it makes for itself.
TEST(ProductStartTest, TheDemoStartsWithTheFirstRunValues) {
    fs::path dir = fs::temp_directory_path() / ("sixtyhunts-start-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tmp");
    testing_support::Ended e = testing_support::run_binary(
        {"demo"}, {"TMPDIR=" + (dir / "tmp").string(), "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(e.status, 0) << e.output;
    EXPECT_NE(e.output.find("volume 1.00, look sensitivity 60 x 60, loadout 0 2 4"),
              std::string::npos)
        << e.output;
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    fs::remove_all(dir);
}

}  // namespace
