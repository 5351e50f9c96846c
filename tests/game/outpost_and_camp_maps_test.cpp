// The desert outpost ("Hra 4") and the snow camp ("Hra 5") as they ship: each tower's ladder
// carries the player onto its platform, every vehicle is wired to its own explosion and
// every building falls, and the places a mission uses lie on the navigation mesh within reach
// of the player's start.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "menus/pref_keys.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "player/player_controller.h"
#include "support/ladder_climb.h"
#include "support/test_world.h"
#include "world/destrukce_domu.h"
#include "world/exploze_auta.h"

namespace {

using namespace engine;

constexpr float frame_time = 0.02f;

struct MapCase {
    const char* scene;
};

const MapCase maps[] = {{"Hra 4"}, {"Hra 5"}};

void PrintTo(const MapCase& m, std::ostream* os) { *os << m.scene; }

struct LadderCase {
    const char* name;
    const char* scene;
    const char* tower;  // holds "Ladder" and the slab it leads onto
    const char* slab;   // the slab's name; its top is 0.15 above its centre
};

const LadderCase ladders[] = {
    {"CompoundWaterTower", "Hra 4", "Level/Compound/Water tower", "Platform"},
    {"VillageWaterTower", "Hra 4", "Level/Houses/Village water tower", "Platform"},
    {"CampWatchtower", "Hra 5", "Level/Camp/Watchtower", "Floor"},
    {"LakeWatchtower", "Hra 5", "Level/Camp/Lake watchtower", "Floor"},
};

void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.tower; }

std::unique_ptr<World> load(const char* scene) {
    auto world = testing_support::quiet_world();
    world->prefs().set_int(game::pref::mission, 0);
    world->load_scene_now(scene);
    return world;
}

float horizontal_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class OutpostAndCamp : public ::testing::TestWithParam<MapCase> {};

TEST_P(OutpostAndCamp, LoadsWithoutWarnings) {
    auto world = load(GetParam().scene);
    world->step_frames(150, frame_time);
    for (const LogEntry& e : world->log().entries()) EXPECT_EQ(e.level, LogLevel::info) << e.text;
    EXPECT_TRUE(nav_mesh_info(*world).ready);
}

class TowerLadder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(TowerLadder, LeadsOntoThePlatform) {
    const LadderCase& c = GetParam();
    auto world = load(c.scene);
    world->step_frames(2, frame_time);
    Entity* player = world->find_path("Level/Player Root/Player");
    ASSERT_NE(player, nullptr);
    Entity* ladder = world->find_path(std::string(c.tower) + "/Ladder");
    Entity* slab = world->find_path(std::string(c.tower) + "/" + c.slab);
    ASSERT_NE(ladder, nullptr);
    Entity* foot = world->find_path(std::string(c.tower) + "/Ladder/Bottom");
    ASSERT_NE(foot, nullptr);
    ASSERT_NE(slab, nullptr);
    // Start a few steps out in front of the ladder.
    Vec3 ladder_forward = -ladder->forward();
    Vec3 start = foot->position() - ladder_forward * 4.0f;
    start.y = 0;
    player->set_position(start);
    world->step_frames(2, frame_time);
    testing_support::LadderClimb climb =
        testing_support::climb_ladder(*world, *player, *foot, frame_time, 300);
    ASSERT_TRUE(climb.reached) << "stopped at " << climb.held_at.x << ", " << climb.held_at.z;
    EXPECT_LT(horizontal_distance(climb.held_at, foot->position()), 1.5f);
    EXPECT_TRUE(climb.climbed);
    EXPECT_FALSE(climb.still_on_ladder);
    EXPECT_NEAR(climb.end.y, slab->position().y + 0.15f, 0.1f);
    EXPECT_TRUE(climb.grounded);
}

TEST_P(OutpostAndCamp, EveryVehicleBlowsUpWithItsOwnExplosion) {
    auto world = load(GetParam().scene);
    world->step_frames(2, frame_time);
    std::vector<world::explozeAuta*> vehicles = world->find_all<world::explozeAuta>();
    EXPECT_GE(vehicles.size(), 4u);
    for (auto* v : vehicles) {
        Entity* blast = v->exploze.get();
        ASSERT_NE(blast, nullptr) << v->entity().path();
        EXPECT_EQ(blast->parent(), &v->entity()) << v->entity().path();
        EXPECT_FALSE(blast->active_self()) << v->entity().path();
        v->entity().send_message("Damage", 1000.0f);
    }
    world->step_frames(1, frame_time);
    for (auto* v : vehicles) {
        EXPECT_TRUE(v->dead) << v->entity().path();
        Entity* blast = v->exploze.get();
        EXPECT_TRUE(blast && blast->active_self()) << v->entity().path();
    }
}

TEST_P(OutpostAndCamp, EveryBuildingCollapsesAndGoes) {
    auto world = load(GetParam().scene);
    world->step_frames(2, frame_time);
    std::vector<world::Destrukce_domu*> buildings = world->find_all<world::Destrukce_domu>();
    EXPECT_GE(buildings.size(), 8u);
    std::vector<std::string> paths;
    for (auto* b : buildings) {
        paths.push_back(b->entity().path());
        // Each hit takes half its damage; twice the life brings it down in one.
        b->entity().send_message("Damage", static_cast<float>(2 * b->zivotnost + 2));
    }
    // The tallest sinks by its height at 2.5 units a second.
    world->step_frames(400, frame_time);
    for (const std::string& p : paths) EXPECT_EQ(world->find_path(p), nullptr) << p;
    for (const LogEntry& e : world->log().entries()) EXPECT_EQ(e.level, LogLevel::info) << e.text;
}

TEST_P(OutpostAndCamp, MissionPlacesAndBoxPointsLieOnTheMeshWithinReachOfTheStart) {
    auto world = load(GetParam().scene);
    world->step();
    Vec3 start = world->find_path("Level/Player Root/Player")->position();
    auto* pc = world->first_tagged("Player")->find_component<player::playercontroller>();
    ASSERT_GE(pc->poleMist.size(), 10u);
    std::vector<Vec3> points;
    for (const auto& place : pc->poleMist) points.push_back(place->position());
    Entity* boxes = world->find_path("Level/Box points");
    ASSERT_NE(boxes, nullptr);
    EXPECT_GE(boxes->children().size(), 6u);
    // Box points sit 0.7 under the ground, so that a box placed 1 above rests on it.
    for (const auto& b : boxes->children()) points.push_back(b->position() + Vec3{0, 0.7f, 0});
    for (Vec3 p : points) {
        NavMeshHit hit;
        ASSERT_TRUE(sample_nav_position(*world, p, hit, 0.5f)) << p.x << ", " << p.z;
        EXPECT_LT(distance(hit.position, p), 0.5f) << p.x << ", " << p.z;
        NavPath path;
        ASSERT_TRUE(calculate_nav_path(*world, p, start, path)) << p.x << ", " << p.z;
        EXPECT_EQ(path.status, NavPathStatus::complete) << p.x << ", " << p.z;
    }
    // The eight places a mission can use: some start beyond the shortest far distance of the
    // distance switch (65), and all lie close enough together that wherever a fight among them
    // ends, the monsters left are likely to be within it.
    int beyond = 0;
    for (size_t i = 0; i < 8; ++i) {
        if (horizontal_distance(points[i], start) > 65) ++beyond;
        for (size_t j = 0; j < 8; ++j) EXPECT_LT(horizontal_distance(points[i], points[j]), 60.0f);
    }
    EXPECT_GE(beyond, 3);
}

INSTANTIATE_TEST_SUITE_P(Maps, OutpostAndCamp, ::testing::ValuesIn(maps),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.scene) == "Hra 4" ? "Outpost" : "Camp";
                         });

INSTANTIATE_TEST_SUITE_P(Maps, TowerLadder, ::testing::ValuesIn(ladders),
                         [](const ::testing::TestParamInfo<LadderCase>& info) {
                             return info.param.name;
                         });

}  // namespace
