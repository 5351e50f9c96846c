// Agents walking the mesh: arrival as the patrol check reads it, the crowd keeping agents
// apart, frozen time, parents, switching off, and spawn places off the mesh.
#include "platform/nav/nav_fixture.h"

using namespace nav_test;
using engine::NavPathStatus;

namespace {

std::unique_ptr<World> open_floor() {
    auto w = quiet_world();
    floor(*w);
    build_mesh(*w);
    return w;
}

// What the patrol trigger asks before it takes a destination as reached.
bool reached_and_still(const NavAgent& a) {
    if (a.path_pending()) return false;
    if (!a.is_on_nav_mesh()) return false;
    if (a.remaining_distance() > a.stopping_distance) return false;
    Vec3 v = a.velocity();
    return !(a.has_path() && (v.x != 0 || v.y != 0 || v.z != 0));
}

}  // namespace

TEST(NavAgent, WalksToItsDestinationAndStandsStill) {
    for (float stopping : {0.0f, 1.5f}) {
        auto w = open_floor();
        NavAgent* a = agent(*w, "Walker", {-6, 0, -6});
        a->stopping_distance = stopping;
        w->step();
        ASSERT_TRUE(a->is_on_nav_mesh());
        EXPECT_FALSE(a->has_path());
        EXPECT_EQ(a->remaining_distance(), std::numeric_limits<float>::infinity());
        ASSERT_TRUE(a->set_destination({6, 0, 6}));
        EXPECT_TRUE(a->path_pending());
        EXPECT_FALSE(reached_and_still(*a));
        w->step();
        EXPECT_FALSE(a->path_pending());
        EXPECT_TRUE(a->has_path());
        EXPECT_EQ(a->path_status(), NavPathStatus::complete);
        EXPECT_GT(a->remaining_distance(), 15);
        ASSERT_TRUE(step_until(*w, 60 * 20, [&] { return reached_and_still(*a); }))
            << "stopping distance " << stopping << ": left " << a->remaining_distance();
        Vec3 p = a->entity().position();
        float off = horizontal_distance(p, {6, 0, 6});
        EXPECT_LE(off, stopping + 0.1f);
        EXPECT_GE(off, stopping - 0.5f);
        EXPECT_NEAR(p.y, 0, 0.12f);
        EXPECT_EQ(a->velocity().x, 0);
        EXPECT_EQ(a->velocity().z, 0);
        // Asking for the same place again leaves it standing: the patrol's check stays true.
        EXPECT_TRUE(a->set_destination({6, 0, 6}));
        w->step_frames(3);
        EXPECT_TRUE(reached_and_still(*a));
    }
}

TEST(NavAgent, UnreachableDestinationIsPartialAndTheAgentStopsAtItsEnd) {
    auto w = quiet_world();
    floor(*w);
    pen(*w);
    NavAgent* a = agent(*w, "Walker", {-6, 0, -6});
    build_mesh(*w);
    w->step();
    ASSERT_TRUE(a->set_destination({6, 0, 6}));
    ASSERT_TRUE(step_until(*w, 300, [&] { return !a->path_pending(); }));
    EXPECT_TRUE(a->has_path());
    EXPECT_EQ(a->path_status(), NavPathStatus::partial);
    ASSERT_TRUE(step_until(*w, 60 * 20, [&] { return reached_and_still(*a); }));
    EXPECT_EQ(a->path_status(), NavPathStatus::partial);
    // A destination far off the mesh is headed for too, by its nearest mesh point.
    ASSERT_TRUE(a->set_destination({-40, 0, -6}));
    ASSERT_TRUE(step_until(*w, 300, [&] { return !a->path_pending(); }));
    EXPECT_EQ(a->path_status(), NavPathStatus::partial);
}

TEST(NavAgent, TwoAgentsCrossingKeepApart) {
    auto w = open_floor();
    NavAgent* a = agent(*w, "A", {-7, 0, 0});
    NavAgent* b = agent(*w, "B", {7, 0, 0});
    w->step();
    ASSERT_TRUE(a->set_destination({7, 0, 0}));
    ASSERT_TRUE(b->set_destination({-7, 0, 0}));
    float closest = 1e9f;
    for (int i = 0; i < 60 * 12; ++i) {
        w->step();
        closest =
            std::min(closest, horizontal_distance(a->entity().position(), b->entity().position()));
    }
    // Two radii of 0.5: they pass each other rather than through each other.
    EXPECT_GE(closest, 0.85f);
    EXPECT_LT(horizontal_distance(a->entity().position(), {7, 0, 0}), 1.0f);
    EXPECT_LT(horizontal_distance(b->entity().position(), {-7, 0, 0}), 1.0f);
}

TEST(NavAgent, FrozenTimeFreezesAgents) {
    auto w = open_floor();
    NavAgent* a = agent(*w, "Walker", {-6, 0, 0});
    w->step();
    ASSERT_TRUE(a->set_destination({6, 0, 0}));
    w->step_frames(20);
    Vec3 before = a->entity().position();
    float left = a->remaining_distance();
    w->set_time_scale(0);
    w->step_frames(30);
    EXPECT_EQ(a->entity().position(), before);
    EXPECT_EQ(a->remaining_distance(), left);
    // A destination asked for while frozen waits for time to run again.
    ASSERT_TRUE(a->set_destination({-6, 0, 5}));
    w->step_frames(5);
    EXPECT_EQ(a->entity().position(), before);
    w->set_time_scale(1);
    w->step_frames(10);
    EXPECT_NE(a->entity().position(), before);
}

TEST(NavAgent, UnderAMovingParentItStillWalksInWorldSpace) {
    auto w = open_floor();
    Entity* carrier = w->create_object("Carrier");
    carrier->set_position({0, 3, 0});
    carrier->set_euler_angles({0, 90, 0});
    NavAgent* a = agent(*w, "Rider", {-6, 0, -6}, carrier);
    w->step();
    ASSERT_TRUE(a->is_on_nav_mesh());
    EXPECT_NEAR(a->entity().position().y, 0, 0.12f);  // onto the mesh, whatever the parent
    ASSERT_TRUE(a->set_destination({6, 0, 6}));
    bool arrived = step_until(*w, 60 * 20, [&] {
        carrier->set_position(carrier->position() + Vec3{0.05f, 0, 0});
        return reached_and_still(*a);
    });
    ASSERT_TRUE(arrived);
    EXPECT_LT(horizontal_distance(a->entity().position(), {6, 0, 6}), 0.2f);
}

TEST(NavAgent, SwitchingOffOrDestroyingTakesItOutOfTheCrowd) {
    auto w = open_floor();
    NavAgent* a = agent(*w, "A", {-3, 0, 0});
    NavAgent* blocker = agent(*w, "B", {0, 0, 0});
    w->step();
    ASSERT_TRUE(blocker->is_on_nav_mesh());
    blocker->set_enabled(false);
    EXPECT_FALSE(blocker->is_on_nav_mesh());
    EXPECT_FALSE(blocker->set_destination({3, 0, 3}));
    // With the other one gone, the walker goes straight through where it stood.
    ASSERT_TRUE(a->set_destination({3, 0, 0}));
    float widest = 0;
    step_until(*w, 200, [&] {
        widest = std::max(widest, std::fabs(a->entity().position().z));
        return false;
    });
    EXPECT_LT(widest, 0.05f);
    // Back on: placed where its object is now.
    blocker->entity().set_position({0, 0, 4});
    blocker->set_enabled(true);
    w->step();
    EXPECT_TRUE(blocker->is_on_nav_mesh());
    EXPECT_NEAR(blocker->entity().position().z, 4, 0.01f);
    w->destroy(&blocker->entity());
    w->step_frames(2);
    ASSERT_TRUE(a->set_destination({-3, 0, 0}));
    EXPECT_TRUE(step_until(*w, 600, [&] { return reached_and_still(*a); }));
}

TEST(NavAgent, SpawnOffTheMeshSnapsOrStaysOffWithOneLine) {
    auto w = open_floor();
    NavAgent* near = agent(*w, "Near", {11, 1, 2});  // just past the floor's edge
    NavAgent* far = agent(*w, "Far", {40, 0, 40});
    w->step_frames(3);
    EXPECT_TRUE(near->is_on_nav_mesh());
    EXPECT_NEAR(near->entity().position().x, 9.5f, 0.3f);
    EXPECT_FALSE(far->is_on_nav_mesh());
    EXPECT_FALSE(far->has_path());
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "\"Far\": no navigation mesh within"), 1u);
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "\"Near\""), 0u);
    // A warp far off fails the same way; one near succeeds.
    EXPECT_FALSE(near->warp({0, 0, 60}));
    EXPECT_FALSE(near->is_on_nav_mesh());
    EXPECT_TRUE(near->warp({1, 0.5f, 1}));
    EXPECT_TRUE(near->is_on_nav_mesh());
    EXPECT_NEAR(near->entity().position().x, 1, 0.01f);
    EXPECT_NEAR(near->entity().position().y, 0, 0.12f);
    EXPECT_FALSE(near->has_path());
}

TEST(NavAgent, SceneFixtureWalksAroundItsWall) {
    auto w = quiet_world();
    w->load_scene_now("nav_floor_wall");
    auto* a = w->find("Level/Walker")->find_component<NavAgent>();
    ASSERT_NE(a, nullptr);
    w->step();
    ASSERT_TRUE(a->is_on_nav_mesh());
    ASSERT_TRUE(a->set_destination({0, 0, 5}));
    float widest = 0;
    ASSERT_TRUE(step_until(*w, 60 * 20, [&] {
        widest = std::max(widest, std::fabs(a->entity().position().x));
        return reached_and_still(*a);
    }));
    EXPECT_GT(widest, 5.2f);
    EXPECT_LT(horizontal_distance(a->entity().position(), {0, 0, 5}), 0.2f);
}

TEST(NavAgent, ManyAgentsAllFindTheirPlaceAndTheFirstKeepsItsPath) {
    auto w = open_floor();
    NavAgent* first = agent(*w, "First", {-8, 0, -8});
    w->step();
    ASSERT_TRUE(first->set_destination({8, 0, -8}));
    w->step();
    ASSERT_TRUE(first->has_path());
    // More agents than the crowd first makes room for, standing clear of the first one's way.
    std::vector<NavAgent*> crowd;
    for (int i = 0; i < 80; ++i)
        crowd.push_back(
            agent(*w, "A" + std::to_string(i),
                  {-6 + static_cast<float>(i % 10) * 1.4f, 0, static_cast<float>(i / 10) * 1.2f}));
    w->step();
    for (NavAgent* a : crowd) EXPECT_TRUE(a->is_on_nav_mesh()) << a->entity().name();
    EXPECT_TRUE(first->has_path() || first->path_pending());
    EXPECT_TRUE(step_until(*w, 60 * 30, [&] { return first->remaining_distance() <= 0; }))
        << first->remaining_distance();
}

TEST(NavAgent, OffsetPositionAndRotationFieldsShapeWhatItWrites) {
    auto w = open_floor();
    NavAgent* raised = agent(*w, "Raised", {-6, 1, -3});
    raised->base_offset = 1;
    NavAgent* still = agent(*w, "Still", {-6, 0, 3});
    still->update_position = false;
    NavAgent* fixed = agent(*w, "Fixed", {-6, 0, 0});
    fixed->update_rotation = false;
    w->step();
    for (NavAgent* a : {raised, still, fixed})
        ASSERT_TRUE(a->set_destination(a->entity().position() + Vec3{12, 0, 0}));
    w->step_frames(60);
    // The origin rides base_offset above the mesh; the agent turned to face +x, where it walks.
    EXPECT_NEAR(raised->entity().position().y, 1, 0.12f);
    EXPECT_GT(raised->entity().position().x, -4);
    EXPECT_GT(raised->entity().forward().x, 0.95f);
    // Without position updates the object stays, while the agent itself walks on.
    EXPECT_NEAR(still->entity().position().x, -6, 1e-4f);
    EXPECT_GT(still->velocity().x, 1);
    EXPECT_LT(still->remaining_distance(), 11);
    // Without rotation updates it moves but keeps facing +z.
    EXPECT_GT(fixed->entity().position().x, -4);
    EXPECT_NEAR(fixed->entity().forward().z, 1, 1e-4f);
}

TEST(NavAgent, LongFramesStillGoAroundAndEndAtTheDestination) {
    auto w = quiet_world();
    floor(*w);
    static_box(*w, "Wall", {0, 1.5f, 0}, {10, 3, 1});
    NavAgent* a = agent(*w, "Walker", {0, 0, -3});
    a->speed = 8;
    build_mesh(*w);
    w->step();
    ASSERT_TRUE(a->set_destination({0, 0, 3}));
    // Half a second a frame: the walk still bends round the wall's end, never through it.
    float widest = 0;
    for (int i = 0; i < 40 && a->remaining_distance() > 0; ++i) {
        w->step(0.5f);
        Vec3 p = a->entity().position();
        widest = std::max(widest, std::fabs(p.x));
        EXPECT_FALSE(std::fabs(p.x) < 5 && std::fabs(p.z) < 0.5f) << p.x << " " << p.z;
    }
    EXPECT_GT(widest, 5);
    EXPECT_EQ(a->remaining_distance(), 0);
    EXPECT_LT(horizontal_distance(a->entity().position(), {0, 0, 3}), 0.1f);
}

TEST(NavAgent, StoppedKeepsItsPathAndSlowsToAStand) {
    auto w = open_floor();
    NavAgent* a = agent(*w, "Walker", {-6, 0, 0});
    w->step();
    ASSERT_TRUE(a->set_destination({6, 0, 0}));
    w->step_frames(30);
    ASSERT_GT(a->velocity().x, 1);
    a->set_stopped(true);
    EXPECT_TRUE(a->is_stopped());
    ASSERT_TRUE(step_until(*w, 120, [&] { return a->velocity().x == 0; }));
    Vec3 halt = a->entity().position();
    w->step_frames(10);
    EXPECT_EQ(a->entity().position(), halt);
    EXPECT_TRUE(a->has_path());
    EXPECT_GT(a->remaining_distance(), 1);
    a->set_stopped(false);
    EXPECT_TRUE(step_until(*w, 60 * 10, [&] { return a->remaining_distance() <= 0; }));
    // Dropping the path: no path, no distance known, and it comes to rest.
    ASSERT_TRUE(a->set_destination({-6, 0, 0}));
    w->step_frames(30);
    a->reset_path();
    EXPECT_FALSE(a->has_path());
    EXPECT_EQ(a->path_status(), engine::NavPathStatus::invalid);
    EXPECT_EQ(a->remaining_distance(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(step_until(*w, 120, [&] { return a->velocity().x == 0 && a->velocity().z == 0; }));
}
