// The ladders of the industrial yard ("Hra 2", up the side of a warehouse) and of the forest
// clearing ("Hra 3", up the hunting stands): each foot stands in a shallow pit, so a player who
// walks into the ladder drops off the ground, takes hold, climbs and steps off at the top onto
// the roof or the platform, and stands there.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>

#include "menus/pref_keys.h"
#include "platform/kit/ladder.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using namespace engine;
using player::playercontroller;

constexpr float frame_time = 0.02f;

struct LadderCase {
    const char* scene;
    const char* ladder;
    // Height of the surface the ladder leads to.
    float top;
};

void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.scene << ": " << c.ladder; }

class YardAndForestLadder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(YardAndForestLadder, APlayerWalkingInClimbsOntoTheTopAndStandsThere) {
    const LadderCase& c = GetParam();
    auto world = testing_support::quiet_world();
    world->prefs().set_int(game::pref::mission, 0);
    world->load_scene_now(c.scene);
    world->step_frames(2, frame_time);
    // Nobody else on the way: the mission's monsters go.
    for (Entity* monster : world->all_tagged("Monster")) {
        Entity* root = monster;
        while (root->parent()) root = root->parent();
        world->destroy_at_once(root);
    }
    Entity* player = world->find_path("Level/Player Root/Player");
    ASSERT_NE(player, nullptr);
    auto* pc = player->find_component<playercontroller>();
    Entity* ladder = world->find_path(c.ladder);
    ASSERT_NE(ladder, nullptr) << c.ladder;
    ASSERT_NE(ladder->find_component<Ladder>(), nullptr);
    Entity* foot = world->find_path(std::string(c.ladder) + "/Bottom");
    ASSERT_NE(foot, nullptr);

    // Four units out in front of the ladder, facing it.
    Vec3 out = ladder->forward();
    Vec3 start = ladder->position() + out * 4.0f + Vec3{0, 1.0f, 0};
    player->set_position(start);
    player->set_euler_angles({0, std::atan2(-out.x, -out.z) * 180.0f / 3.14159265f, 0});
    world->step_frames(10, frame_time);
    world->input().set_axis("Vertical", 1);
    int frames = 0;
    while (!pc->climbladder && frames < 300) {
        world->step_frames(1, frame_time);
        ++frames;
    }
    ASSERT_TRUE(pc->climbladder) << "stopped at " << player->position().x << ", "
                                 << player->position().z;
    EXPECT_LT(std::hypot(player->position().x - foot->position().x,
                         player->position().z - foot->position().z),
              1.5f);
    bool climbed = false;
    for (frames = 0; frames < 600 && !(climbed && !pc->climbladder); ++frames) {
        world->step_frames(1, frame_time);
        climbed = climbed || player->position().y > 1.5f;
    }
    EXPECT_TRUE(climbed);
    EXPECT_FALSE(pc->climbladder);
    world->step_frames(10, frame_time);
    world->input().set_axis("Vertical", 0);
    world->step_frames(30, frame_time);
    EXPECT_FALSE(pc->climbladder);
    EXPECT_NEAR(player->position().y, c.top, 0.1f);
    EXPECT_TRUE(pc->prevGrounded);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, YardAndForestLadder,
    ::testing::Values(LadderCase{"Hra 2", "Level/Buildings/Warehouse 1/Roof ladder", 9.3f},
                      LadderCase{"Hra 3", "Level/Camp/Hunting stand 1/Ladder", 4.0f},
                      LadderCase{"Hra 3", "Level/Camp/Hunting stand 2/Ladder", 4.0f}),
    [](const ::testing::TestParamInfo<LadderCase>& info) {
        std::string name = info.param.ladder;
        std::string out;
        for (char ch : std::string(info.param.scene) + "_" + name.substr(name.find('/') + 1))
            out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return out;
    });

}  // namespace
