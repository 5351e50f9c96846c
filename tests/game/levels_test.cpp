// Every level scene of the shipped build list ("Hra", "Hra 2", ...): it loads through the game's
// loop without a warning, has what a mission needs (spawn places, box points, a ladder, a house
// and a vehicle that can be blown up, patrol routes, the level frame), its navigation mesh covers
// the places monsters and boxes appear at, and a mission's monsters spawn and can walk to the
// player. A level file that is missing, cut short or names an unknown template is refused with
// its name in the log, and the level in play stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "menus/pref_keys.h"
#include "platform/core/json_text.h"
#include "platform/kit/ladder.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/ui/labels.h"
#include "player/player_controller.h"
#include "support/test_world.h"
#include "world/destrukce_domu.h"
#include "world/exploze_auta.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using player::playercontroller;

constexpr float frame_time = 0.02f;
// How far a spawn place or box point may lie from the mesh, across and up or down.
constexpr float on_mesh = 0.8f;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Json shipped_json(const fs::path& relative) {
    return parse_json_text(read_text(app::default_content_dir() / relative));
}

// The level scenes of the shipped build list, in its order: the maps are named "Hra", "Hra 2" ...
std::vector<std::string> level_scenes() {
    std::vector<std::string> out;
    const Json list = shipped_json("build_list.json");
    for (const Json& name : list["scenes"]) {
        const std::string s = name.get<std::string>();
        if (s == "Hra" || s.rfind("Hra ", 0) == 0) out.push_back(s);
    }
    return out;
}

// One navigation cache for the whole run, so that each map's mesh is built once.
const fs::path& nav_cache() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("sixtyhunts-levels-nav-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

class LevelsEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(nav_cache(), ec);
    }
};
const auto* const levels_environment = ::testing::AddGlobalTestEnvironment(new LevelsEnvironment);

std::unique_ptr<World> level_world(int mission) {
    auto world = testing_support::quiet_world();
    set_nav_cache_folder(*world, nav_cache());
    world->prefs().set_int(game::pref::mission, mission);
    return world;
}

// Loads the scene the way the game switches to a level: asked for, then a few frames on.
void load_through_the_loop(World& world, const std::string& scene) {
    ASSERT_TRUE(world.load_scene(scene)) << scene;
    for (int i = 0; i < 10 && world.active_scene() != scene; ++i) world.step_frames(1, frame_time);
    ASSERT_EQ(world.active_scene(), scene);
    world.step_frames(2, frame_time);
}

playercontroller* player_of(World& world) {
    Entity* player = world.first_tagged("Player");
    return player ? player->find_component<playercontroller>() : nullptr;
}

float horizontal_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool places_instance(const Json& objects, const std::string& template_name) {
    for (const Json& o : objects) {
        if (o.value("instance", std::string()) == template_name) return true;
        if (o.contains("children") && places_instance(o["children"], template_name)) return true;
    }
    return false;
}

void expect_on_mesh(World& world, const Entity& place) {
    NavMeshHit hit;
    ASSERT_TRUE(sample_nav_position(world, place.position(), hit, on_mesh)) << place.path();
    EXPECT_LT(horizontal_distance(hit.position, place.position()), on_mesh) << place.path();
    EXPECT_LT(std::abs(hit.position.y - place.position().y), on_mesh) << place.path();
}

// Boxes are dropped from a unit above a point up to four units either way of a box point: the
// ground under the corners and the middle of that square is on the mesh, where the player walks.
void expect_boxes_land_on_mesh(World& world, const Entity& point) {
    for (float a : {-4.0f, 0.0f, 3.0f}) {
        for (float b : {-4.0f, 0.0f, 3.0f}) {
            const Vec3 drop = point.position() + Vec3{a, 1, b};
            NavMeshHit hit;
            ASSERT_TRUE(sample_nav_position(world, drop, hit, 1.5f))
                << point.path() << " " << a << " " << b;
            EXPECT_LT(horizontal_distance(hit.position, drop), on_mesh)
                << point.path() << " " << a << " " << b;
            EXPECT_LT(hit.position.y, drop.y) << point.path() << " " << a << " " << b;
        }
    }
}

class LevelScene : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelScene, LoadsCleanlyWithEverythingAMissionNeedsOnItsMesh) {
    const std::string scene = GetParam();
    auto world = level_world(0);
    load_through_the_loop(*world, scene);
    // Past the boxes one second in.
    world->step_frames(60, frame_time);
    for (const LogEntry& e : world->log().entries()) EXPECT_EQ(e.level, LogLevel::info) << e.text;
    ASSERT_TRUE(nav_mesh_info(*world).ready);

    playercontroller* pc = player_of(*world);
    ASSERT_NE(pc, nullptr);
    EXPECT_GE(pc->poleMist.size(), 8u);
    ASSERT_NE(pc->GrandChild.get(), nullptr);
    EXPECT_GE(pc->GrandChild->child_count(), 4u);
    EXPECT_FALSE(world->find_all<Ladder>().empty());
    EXPECT_FALSE(world->find_all<world::Destrukce_domu>().empty());
    EXPECT_FALSE(world->find_all<world::explozeAuta>().empty());
    std::vector<Entity*> routes = world->all_tagged("PatrolRoute");
    EXPECT_GE(routes.size(), 2u);
    // Light enough to draw on a phone, the frame and a mission's monsters included.
    EXPECT_LE(world->live_components<MeshRenderer>().size(), 1500u);
    // Its own sky and fog.
    EXPECT_EQ(world->find_all<Atmosphere>().size(), 1u);
    // The player's rig and HUD come from the one level frame.
    Json data = parse_json_text(read_text(world->content_file("scenes/" + scene + ".json")));
    EXPECT_TRUE(places_instance(data["objects"], "level_frame"));
    EXPECT_FALSE(places_instance(data["objects"], "player_rig"));
    EXPECT_FALSE(places_instance(data["objects"], "hud"));

    // Monsters appear at the spawn places and boxes around the box points: all on the mesh.
    for (const Ref<Entity>& place : pc->poleMist) {
        ASSERT_NE(place.get(), nullptr);
        expect_on_mesh(*world, *place);
    }
    for (const auto& point : pc->GrandChild->children()) expect_boxes_land_on_mesh(*world, *point);
    for (Entity* route : routes) {
        EXPECT_GE(route->child_count(), 2u) << route->path();
        for (const auto& point : route->children()) expect_on_mesh(*world, *point);
    }
}

TEST_P(LevelScene, ThePlayerClimbsEachLadderOntoWhatItLeadsTo) {
    const std::string scene = GetParam();
    auto world = level_world(0);
    load_through_the_loop(*world, scene);
    playercontroller* pc = player_of(*world);
    ASSERT_NE(pc, nullptr);
    Entity& player = pc->entity();
    std::vector<Ladder*> ladders = world->find_all<Ladder>();
    ASSERT_FALSE(ladders.empty());
    for (Ladder* ladder : ladders) {
        SCOPED_TRACE(ladder->entity().path());
        ASSERT_NE(ladder->bottom.get(), nullptr);
        ASSERT_NE(ladder->top.get(), nullptr);
        // Three units out from its foot, on the ground, facing it.
        Vec3 out = ladder->entity().rotation() * Vec3{0, 0, 1};
        out.y = 0;
        NavMeshHit ground;
        ASSERT_TRUE(
            sample_nav_position(*world, ladder->bottom->position() + out * 3.0f, ground, 1.5f));
        player.set_position(ground.position);
        player.set_euler_angles({0, std::atan2(-out.x, -out.z) * 180.0f / 3.14159265f, 0});
        world->step_frames(2, frame_time);
        world->input().set_axis("Vertical", 1);
        for (int f = 0; f < 200 && !pc->climbladder; ++f) world->step_frames(1, frame_time);
        ASSERT_TRUE(pc->climbladder);
        // Up, over the top and a few steps on.
        for (int f = 0; f < 600 && pc->climbladder; ++f) world->step_frames(1, frame_time);
        world->step_frames(10, frame_time);
        world->input().set_axis("Vertical", 0);
        world->step_frames(30, frame_time);
        EXPECT_FALSE(pc->climbladder);
        EXPECT_TRUE(pc->prevGrounded);
        EXPECT_GT(player.position().y, ladder->top->position().y - 1.0f);
    }
    EXPECT_EQ(world->log().count(LogLevel::error), 0u);
}

// The mission's row of the shipped table: how many to kill and the monsters' name.
struct MissionRow {
    int kills;
    std::string label;
};

MissionRow mission_row(int mission) {
    const Json row = shipped_json("missions.json")["missions"][static_cast<size_t>(mission)];
    return {row["kills"].get<int>(), row["label"].get<std::string>()};
}

TEST_P(LevelScene, EachMissionsMonstersSpawnAndCanWalkToThePlayer) {
    const std::string scene = GetParam();
    for (int mission : {0, 13, 27, 45, 59}) {
        SCOPED_TRACE("mission " + std::to_string(mission));
        auto world = level_world(mission);
        load_through_the_loop(*world, scene);
        playercontroller* pc = player_of(*world);
        ASSERT_NE(pc, nullptr);
        const MissionRow row = mission_row(mission);
        std::vector<Entity*> monsters = world->all_tagged("Monster");
        ASSERT_EQ(monsters.size(), static_cast<size_t>(row.kills));
        ASSERT_LE(monsters.size(), pc->poleMist.size());
        ASSERT_NE(pc->dinoTokill.get(), nullptr);
        EXPECT_EQ(pc->dinoTokill->text, "Kill: " + std::to_string(row.kills) + row.label);
        const Vec3 player = pc->entity().position();
        for (size_t i = 0; i < monsters.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LT(horizontal_distance(monsters[i]->position(), pc->poleMist[i]->position()),
                      0.5f);
            NavPath path;
            ASSERT_TRUE(calculate_nav_path(*world, monsters[i]->position(), player, path));
            EXPECT_EQ(path.status, NavPathStatus::complete);
            ASSERT_FALSE(path.corners.empty());
            EXPECT_LT(horizontal_distance(path.corners.back(), player), 1.0f);
        }
        EXPECT_EQ(world->log().count(LogLevel::warning), 0u);
        EXPECT_EQ(world->log().count(LogLevel::error), 0u);
    }
}

std::string scene_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelScene, ::testing::ValuesIn(level_scenes()), scene_test_name);

// ---- a level file that cannot be played
// ----------------------------------------------------------

class BrokenLevel : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sixtyhunts-levels-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "scenes");
    }
    void TearDown() override {
        world.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write_scene(const std::string& name, const std::string& text) {
        std::ofstream(dir / "scenes" / (name + ".json"), std::ios::binary) << text;
    }

    fs::path dir;
    std::unique_ptr<World> world;
};

TEST_F(BrokenLevel, AMissingCutShortOrUnknownTemplateLevelIsRefusedAndTheLevelInPlayStays) {
    const std::string good = level_scenes().front();
    const std::string text = read_text(app::default_content_dir() / "scenes" / (good + ".json"));
    ASSERT_GT(text.size(), 1000u);
    // The same level cut off halfway, and with one of its pieces naming a template nobody made.
    write_scene("Hra cut", text.substr(0, text.size() / 2));
    std::string unknown = text;
    const std::string piece = "\"instance\": \"building_small\"";
    const size_t at = unknown.find(piece);
    ASSERT_NE(at, std::string::npos);
    unknown.replace(at, piece.size(), "\"instance\": \"no_such_piece\"");
    write_scene("Hra unknown", unknown);

    WorldOptions options;
    options.echo_log = false;
    options.overlay_dirs = {dir};
    world = app::make_world(options);
    set_nav_cache_folder(*world, nav_cache());
    world->prefs().set_int(game::pref::mission, 0);
    load_through_the_loop(*world, good);
    Entity* player = world->first_tagged("Player");
    ASSERT_NE(player, nullptr);
    const size_t roots = world->roots().size();

    struct Case {
        const char* scene;
        std::vector<std::string> messages;  // each must be in the log's error
    };
    const Case cases[] = {
        {"Hra missing", {"Hra missing.json"}},
        {"Hra cut", {"Hra cut.json", "not valid JSON"}},
        {"Hra unknown", {"Hra unknown.json", "no_such_piece"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const size_t errors = world->log().count(LogLevel::error);
        if (world->load_scene(c.scene)) world->step_frames(3, frame_time);
        ASSERT_EQ(world->log().count(LogLevel::error), errors + 1);
        std::string error;
        for (const LogEntry& e : world->log().entries())
            if (e.level == LogLevel::error) error = e.text;
        for (const std::string& m : c.messages)
            EXPECT_NE(error.find(m), std::string::npos) << error;
        // The level in play goes on as it was.
        EXPECT_EQ(world->active_scene(), good);
        EXPECT_EQ(world->first_tagged("Player"), player);
        EXPECT_EQ(world->roots().size(), roots);
        world->step_frames(5, frame_time);
        EXPECT_EQ(world->active_scene(), good);
    }
    // And a good level still loads afterwards.
    load_through_the_loop(*world, good);
    EXPECT_NE(world->first_tagged("Player"), nullptr);
}

}  // namespace
