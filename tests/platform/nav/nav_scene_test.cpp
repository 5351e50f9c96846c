// The mesh across scene loads: built while a background load finishes and in use by the first
// frame, agents that outlive a load moving onto the new mesh, and the debug view's lines.
#include "platform/nav/nav_fixture.h"

using namespace nav_test;

TEST(NavScene, BackgroundLoadHasTheMeshByTheFirstFrame) {
    auto w = quiet_world();
    auto op = w->load_scene_async("nav_floor_wall");
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(step_until(*w, 10, [&] { return op->done; }));
    ASSERT_FALSE(op->failed);
    // The first frame of the new scene.
    w->step();
    auto* a = w->find("Level/Walker")->find_component<NavAgent>();
    EXPECT_TRUE(a->is_on_nav_mesh());
    EXPECT_TRUE(engine::nav_mesh_info(*w).ready);
    EXPECT_EQ(engine::nav_mesh_info(*w).builds, 1);
    ASSERT_TRUE(a->set_destination({0, 0, 5}));
    EXPECT_TRUE(step_until(*w, 60 * 20, [&] { return a->remaining_distance() <= 0; }));
}

TEST(NavScene, AgentThatOutlivesALoadMovesOntoTheNewMesh) {
    auto w = quiet_world();
    floor(*w, 60);
    NavAgent* a = agent(*w, "Keeper", {20, 0, 20});
    w->keep_across_scenes(&a->entity());
    build_mesh(*w);
    w->step();
    ASSERT_TRUE(a->set_destination({25, 0, 25}));
    w->step_frames(5);
    ASSERT_TRUE(a->has_path());
    // The new level is 20 x 20: the agent stands past its edge, then is warped in.
    w->load_scene_now("nav_floor_wall");
    w->step();
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_FALSE(a->has_path());
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "\"Keeper\": no navigation mesh"), 1u);
    ASSERT_TRUE(a->warp({-6, 0, -6}));
    ASSERT_TRUE(a->set_destination({6, 0, 6}));
    EXPECT_TRUE(step_until(*w, 60 * 20, [&] { return a->remaining_distance() <= 0; }));
}

TEST(NavScene, DebugLinesShowTheMeshAndEachPath) {
    auto w = quiet_world();
    w->load_scene_now("nav_floor_wall");
    w->step();
    engine::NavDebugLines lines = engine::nav_debug_lines(*w);
    ASSERT_GT(lines.mesh_edges.size(), 8u);
    EXPECT_TRUE(lines.agent_paths.empty());
    for (const auto& e : lines.mesh_edges) {
        for (Vec3 p : {e.from, e.to}) {
            EXPECT_LE(std::fabs(p.x), 10.0f);
            EXPECT_LE(std::fabs(p.z), 10.0f);
            // Nothing of the floor's mesh lies inside the wall.
            bool in_wall = std::fabs(p.x) < 4.9f && std::fabs(p.z) < 0.4f && p.y < 1;
            EXPECT_FALSE(in_wall) << p.x << " " << p.y << " " << p.z;
        }
    }
    auto* a = w->find("Level/Walker")->find_component<NavAgent>();
    ASSERT_TRUE(a->set_destination({0, 0, 5}));
    w->step_frames(2);
    lines = engine::nav_debug_lines(*w);
    ASSERT_GE(lines.agent_paths.size(), 2u);  // around the wall: at least one turn
    EXPECT_LT(distance(lines.agent_paths.front().from, a->entity().position()), 0.01f);
    EXPECT_LT(horizontal_distance(lines.agent_paths.back().to, {0, 0, 5}), 0.1f);
    // Each segment starts where the last ended.
    for (size_t i = 1; i < lines.agent_paths.size(); ++i)
        EXPECT_EQ(lines.agent_paths[i].from, lines.agent_paths[i - 1].to);
}
