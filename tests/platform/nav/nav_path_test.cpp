// Paths over a built mesh: around a wall, partial to an unreachable place, and the nearest mesh
// point within and beyond a distance.
#include "platform/nav/nav_fixture.h"

using namespace nav_test;
using engine::NavMeshHit;
using engine::NavPath;
using engine::NavPathStatus;

namespace {

// A floor split by a wall from x -5 to 5 along z 0.
std::unique_ptr<World> walled_floor() {
    auto w = quiet_world();
    floor(*w);
    static_box(*w, "Wall", {0, 1.5f, 0}, {10, 3, 1});
    build_mesh(*w);
    return w;
}

float path_length(const NavPath& p) {
    float total = 0;
    for (size_t i = 1; i < p.corners.size(); ++i) total += distance(p.corners[i - 1], p.corners[i]);
    return total;
}

}  // namespace

TEST(NavPath, GoesAroundAWall) {
    auto w = walled_floor();
    ASSERT_TRUE(engine::nav_mesh_info(*w).ready);
    NavPath path;
    ASSERT_TRUE(engine::calculate_nav_path(*w, {0, 0, -4}, {0, 0, 4}, path));
    EXPECT_EQ(path.status, NavPathStatus::complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().z, -4, 0.3f);
    EXPECT_NEAR(path.corners.back().z, 4, 0.3f);
    // Every turn lies past an end of the wall (kept off it by the agent radius).
    for (size_t i = 1; i + 1 < path.corners.size(); ++i)
        EXPECT_GE(std::fabs(path.corners[i].x), 5.2f) << "corner " << i;
    // Around the end of the wall, never through it: longer than the straight 8.
    EXPECT_GT(path_length(path), 2 * std::hypot(5.0f, 4.0f) - 0.5f);
}

TEST(NavPath, UnreachablePlaceGivesPartialPathToTheNearestPoint) {
    auto w = quiet_world();
    floor(*w);
    pen(*w);
    build_mesh(*w);
    NavPath path;
    ASSERT_TRUE(engine::calculate_nav_path(*w, {-6, 0, -6}, {6, 0, 6}, path));
    EXPECT_EQ(path.status, NavPathStatus::partial);
    ASSERT_FALSE(path.corners.empty());
    // It ends outside the pen.
    Vec3 end = path.corners.back();
    EXPECT_FALSE(end.x > 3 && end.x < 9 && end.z > 3.5f && end.z < 8.5f) << end.x << ", " << end.z;
}

TEST(NavPath, EndsOffTheMeshGiveNoPath) {
    auto w = walled_floor();
    NavPath path;
    EXPECT_FALSE(engine::calculate_nav_path(*w, {0, 0, -4}, {50, 0, 50}, path));
    EXPECT_EQ(path.status, NavPathStatus::invalid);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(engine::calculate_nav_path(*w, {0, 30, -4}, {0, 0, 4}, path));
}

TEST(NavSample, NearestPointWithinTheDistanceOnly) {
    auto w = walled_floor();
    struct Case {
        Vec3 source;
        float max_distance;
        bool hit;
        Vec3 expect;
    };
    const Case cases[] = {
        {{3, 0, -5}, 1, true, {3, 0, -5}},      // on the mesh
        {{3, 2, -5}, 3, true, {3, 0, -5}},      // above it
        {{3, 2, -5}, 1, false, {}},             // above it, out of reach
        {{12, 0, -5}, 4, true, {9.5f, 0, -5}},  // past the floor's edge (eroded by the radius)
        {{12, 0, -5}, 2, false, {}},
        {{0, 0, 50}, 10, false, {}},
        {{500, 0, -5}, 1000, true, {9.5f, 0, -5}},  // far away, with the reach to find it
        {{500, 40, -5}, 1e6f, true, {9.5f, 0, -5}},
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        bool found = engine::sample_nav_position(*w, c.source, hit, c.max_distance);
        EXPECT_EQ(found, c.hit) << c.source.x << " " << c.source.y << " " << c.source.z;
        EXPECT_EQ(hit.hit, c.hit);
        if (!found || !c.hit) continue;
        EXPECT_NEAR(hit.position.x, c.expect.x, 0.3f);
        EXPECT_NEAR(hit.position.y, c.expect.y, 0.3f);
        EXPECT_NEAR(hit.position.z, c.expect.z, 0.3f);
        EXPECT_LE(hit.distance, c.max_distance);
        EXPECT_NEAR(hit.distance, distance(hit.position, c.source), 1e-3f);
    }
    // Points past any scene, or not numbers at all, find nothing (and crash nothing).
    const float huge = 1e30f, nan = std::nanf("");
    for (Vec3 far : {Vec3{huge, 0, 0}, Vec3{0, -huge, 0}, Vec3{nan, 0, 0}}) {
        NavMeshHit hit;
        EXPECT_FALSE(engine::sample_nav_position(*w, far, hit, 1e30f));
        NavPath path;
        EXPECT_FALSE(engine::calculate_nav_path(*w, far, {0, 0, 4}, path));
    }
    // An area mask without the walkable area finds nothing.
    NavMeshHit hit;
    EXPECT_FALSE(engine::sample_nav_position(*w, {3, 0, -5}, hit, 1, 0u));
    EXPECT_TRUE(engine::sample_nav_position(*w, {3, 0, -5}, hit, 1, 1u));
}

TEST(NavMesh, SceneWithoutStaticGeometryHasNoMeshAndSaysSoOnce) {
    auto w = quiet_world();
    NavAgent* a = agent(*w, "Lost", {0, 0, 0});
    build_mesh(*w);
    w->step_frames(3);
    EXPECT_FALSE(engine::nav_mesh_info(*w).ready);
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_FALSE(a->set_destination({1, 0, 1}));
    EXPECT_FALSE(a->warp({0, 0, 0}));
    EXPECT_EQ(log_lines(*w, engine::LogLevel::info, "no static geometry"), 1u);
    NavMeshHit hit;
    EXPECT_FALSE(engine::sample_nav_position(*w, {0, 0, 0}, hit, 100));
}
