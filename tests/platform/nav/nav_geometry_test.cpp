// Which colliders the mesh is built from: solid ones that nothing moves, posed by their world
// transforms; triggers, bodies, character controllers and switched-off colliders are not.
#include "platform/nav/nav_fixture.h"

using namespace nav_test;
using engine::NavMeshHit;

namespace {

// Whether an agent could stand at floor level at `p`.
bool walkable_at(World& w, Vec3 p) {
    // The short reach matters: mesh on top of a 3 unit high block, or beside a wide one, is more
    // than 0.3 away and does not count as standing at this point.
    NavMeshHit hit;
    return engine::sample_nav_position(w, p, hit, 0.3f);
}

}  // namespace

TEST(NavGeometry, OnlyStaticSolidCollidersShapeTheMesh) {
    struct Case {
        const char* what;
        std::function<void(World&)> add;
        bool blocks;
    };
    // Each shape covers the origin, where the test looks for a hole. The usual block is 4 x 3 x 4
    // with its centre at 1.5, so it stands on the floor and covers x and z from -2 to 2.
    const Case cases[] = {
        {"static box",
         [](World& w) {
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4});
         },
         true},
        {"trigger box",
         [](World& w) {
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4})
                 ->find_component<engine::BoxCollider>()
                 ->is_trigger = true;
         },
         false},
        {"box with a body",
         [](World& w) {
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4})->add_component<engine::Rigidbody>();
         },
         false},
        {"box under a body",
         [](World& w) {
             // The box has no body of its own; the one on its parent is enough to leave it out,
             // even though it is kinematic.
             Entity* carrier = w.create_object("Carrier");
             carrier->add_component<engine::Rigidbody>()->is_kinematic = true;
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4}, carrier);
         },
         false},
        {"switched-off collider",
         [](World& w) {
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4})
                 ->find_component<engine::BoxCollider>()
                 ->set_enabled(false);
         },
         false},
        {"inactive object",
         [](World& w) {
             static_box(w, "Block", {0, 1.5f, 0}, {4, 3, 4})->set_active(false);
         },
         false},
        {"sphere",
         [](World& w) {
             // With its centre at height 1 and a radius of 2 the ball dips through the floor,
             // cutting it in a circle of radius 1.73 (the root of 4 - 1) around the origin.
             Entity* o = w.create_object("Ball");
             o->set_position({0, 1, 0});
             o->add_component<engine::SphereCollider>()->radius = 2;
         },
         true},
        {"capsule lying along x",
         [](World& w) {
             Entity* o = w.create_object("Pipe");
             o->set_position({0, 1, 0});
             auto* c = o->add_component<engine::CapsuleCollider>();
             c->radius = 1.5f;
             c->height = 6;
             c->direction = 0;
         },
         true},
        {"character controller",
         [](World& w) {
             Entity* o = w.create_object("Player");
             o->set_position({0, 1, 0});
             auto* c = o->add_component<engine::CharacterController>();
             c->radius = 2;
             c->height = 4;
         },
         false},
        {"box scaled by its parent",
         [](World& w) {
             // The parent's scale turns the unit box into the same 4 x 3 x 4 block as in the first
             // case. Without it the box would hang between heights 1 and 2, clear of the floor.
             Entity* parent = w.create_object("Scaler");
             parent->set_local_scale({4, 3, 4});
             static_box(w, "Block", {0, 1.5f, 0}, {1, 1, 1}, parent);
         },
         true},
    };
    // Each case gets its own world, so no collider carries over. The collider is added before the
    // build, since the mesh is made from what the world holds at that moment.
    for (const Case& c : cases) {
        auto w = quiet_world();
        floor(*w);
        c.add(*w);
        build_mesh(*w);
        ASSERT_TRUE(engine::nav_mesh_info(*w).ready) << c.what;
        EXPECT_EQ(!walkable_at(*w, {0, 0, 0}), c.blocks) << c.what;
        // The control point: far from each shape, it must stay walkable, so a mesh that is missing
        // altogether cannot pass for a blocked origin.
        EXPECT_TRUE(walkable_at(*w, {6, 0, 6})) << c.what;
    }
}

TEST(NavGeometry, TurnedBoxBlocksAlongItsOwnAxes) {
    auto w = quiet_world();
    floor(*w);
    // A long thin wall turned 90 degrees runs along z.
    static_box(*w, "Wall", {0, 1.5f, 0}, {12, 3, 1})->set_euler_angles({0, 90, 0});
    build_mesh(*w);
    // Turned, the wall covers z from -6 to 6 and x from -0.5 to 0.5. If the turn were ignored,
    // both answers would be the other way round.
    EXPECT_FALSE(walkable_at(*w, {0, 0, 5}));
    EXPECT_TRUE(walkable_at(*w, {5, 0, 0}));
}

TEST(NavGeometry, TriangleMeshFloorIsWalkableWhicheverWayItIsWound) {
    for (bool flipped : {false, true}) {
        auto w = quiet_world();
        Entity* o = w->create_object("Ground");
        o->set_position({0, 2, 0});
        auto* m = o->add_component<engine::MeshCollider>();
        // The corners are local, at height 0, so the object's position puts the ground at height
        // 2. The order 0, 1, 2 gives a cross product of the edges pointing down, the flipped order
        // one pointing up.
        m->vertices = {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}};
        m->indices =
            flipped ? std::vector<int>{0, 2, 1, 0, 3, 2} : std::vector<int>{0, 1, 2, 0, 2, 3};
        build_mesh(*w);
        ASSERT_TRUE(engine::nav_mesh_info(*w).ready) << flipped;
        NavMeshHit hit;
        ASSERT_TRUE(engine::sample_nav_position(*w, {1, 2, 1}, hit, 0.3f)) << flipped;
        EXPECT_NEAR(hit.position.y, 2, 0.12f);
    }
}

TEST(NavGeometry, SlopeAndClimbSettingsDecideWhatIsWalkable) {
    // Builds the same level under different limits. The settings are filled in before build_mesh,
    // which reads them.
    auto make = [](float max_slope, float max_climb) {
        auto w = quiet_world();
        floor(*w);
        // A ramp of 30 degrees and a step of 0.3 units.
        static_box(*w, "Ramp", {-5, 0, 0}, {6, 0.2f, 4})->set_euler_angles({0, 0, 30});
        static_box(*w, "Step", {5, 0.15f, 0}, {4, 0.3f, 4});
        auto* s = w->create_object("Settings")->add_component<engine::NavMeshSettings>();
        s->max_slope = max_slope;
        s->max_climb = max_climb;
        build_mesh(*w);
        return w;
    };
    NavMeshHit hit;
    auto lenient = make(45, 0.4f);
    // The ramp's upper face at x -4 is about 0.69 high: 0.58 of rise over one unit at 30 degrees,
    // plus 0.12 for half its thickness. That is within 0.3 of the sample, while the floor, 0.9
    // below, is not.
    EXPECT_TRUE(engine::sample_nav_position(*lenient, {-4, 0.9f, 0}, hit, 0.3f));
    EXPECT_TRUE(engine::sample_nav_position(*lenient, {5, 0.3f, 0}, hit, 0.2f));
    engine::NavPath path;
    // The step's top is 0.3 above the floor, within the climb of 0.4, so floor and step are joined
    // and the path is complete.
    ASSERT_TRUE(engine::calculate_nav_path(*lenient, {0, 0, 6}, {5, 0.3f, 0}, path));
    EXPECT_EQ(path.status, engine::NavPathStatus::complete);

    // Now 30 degrees is steeper than the limit of 20, and 0.3 is higher than the climb of 0.1.
    auto strict = make(20, 0.1f);
    EXPECT_FALSE(engine::sample_nav_position(*strict, {-4, 0.9f, 0}, hit, 0.3f));
    // The step's top is still mesh but cut off from the floor, so a path is found, only a partial
    // one.
    ASSERT_TRUE(engine::calculate_nav_path(*strict, {0, 0, 6}, {5, 0.3f, 0}, path));
    EXPECT_EQ(path.status, engine::NavPathStatus::partial);
}

TEST(NavGeometry, SettingsOutOfRangeAreNamedAndReplaced) {
    auto w = quiet_world();
    floor(*w);
    auto* s = w->create_object("Settings")->add_component<engine::NavMeshSettings>();
    // Two bad values at once, to see that each is named. The mesh must still be built, with usable
    // values in their place.
    s->cell_size = 0;
    s->agent_radius = -1;
    build_mesh(*w);
    EXPECT_TRUE(engine::nav_mesh_info(*w).ready);
    // log_lines counts entries, not places in the text, so a single warning that names both fields
    // satisfies all three checks.
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "NavMeshSettings on \"Settings\""), 1u);
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "cell_size 0 is outside"), 1u);
    EXPECT_EQ(log_lines(*w, engine::LogLevel::warning, "agent_radius -1 is outside"), 1u);
}
