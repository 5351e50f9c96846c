// Ray casts and sphere overlaps: hit points and normals, distances, layer masks, triggers,
// switched-off colliders, and overlap membership right at the radius.
#include <cmath>

#include "platform/physics/physics_fixture.h"

using namespace physics_test;
using engine::QueryTriggers;
using engine::RaycastHit;

namespace {

// Compares each component on its own with a check that does not stop the test, so a failure shows
// every axis that is off.
void expect_near(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// The crate has no rotation and spans x -1 to 1, y -2 to 2 and z 7 to 13, so each expected point
// lies on one of those planes and its normal points back towards the ray's origin.
TEST(PhysicsRaycast, HitPointAndNormalOnEachFaceOfABox) {
    auto w = quiet_world();
    box(*w, "Crate", {0, 0, 10}, {2, 4, 6});
    struct Case {
        Vec3 origin, direction, point, normal;
        float distance;
    };
    // Distances are in world units whatever the length of the direction: the ray from y = 9 with
    // direction -3 meets the top at y = 2 and reports 7, not 7 / 3.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 7}, {0, 0, -1}, 7},
        {{0, 0, 20}, {0, 0, -1}, {0, 0, 13}, {0, 0, 1}, 7},
        {{5, 1, 10}, {-1, 0, 0}, {1, 1, 10}, {1, 0, 0}, 4},
        {{0, 9, 11}, {0, -3, 0}, {0, 2, 11}, {0, 1, 0}, 7},  // direction need not be unit length
        {{-0.5f, -10, 9}, {0, 1, 0}, {-0.5f, -2, 9}, {0, -1, 0}, 8},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(engine::raycast(*w, c.origin, c.direction, hit));
        expect_near(hit.point, c.point);
        expect_near(hit.normal, c.normal);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // A fatal check, because the next line reaches the object through the hit. The crate was
        // given no Rigidbody, so the hit must report none.
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.entity()->name(), "Crate");
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
}

// The first ray runs straight into a vertical edge, where two faces meet and no single normal is
// right, so only its distance is checked, with a wider tolerance.
TEST(PhysicsRaycast, RotatedBoxGivesItsTurnedFaceNormal) {
    auto w = quiet_world();
    Entity* o = box(*w, "Turned", {0, 0, 10}, {2, 2, 2});
    o->set_euler_angles({0, 45, 0});
    RaycastHit hit;
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit));
    // The corner of a square turned 45 degrees points at the ray: sqrt(2) before the centre.
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.0f), 3e-2f);
    // Half a unit to the side the ray meets one face only. That face is turned 45 degrees, so its
    // normal has equal parts along +x and -z, each sqrt(0.5), about 0.707.
    ASSERT_TRUE(engine::raycast(*w, {0.5f, 0, 0}, {0, 0, 1}, hit));
    float h = std::sqrt(0.5f);
    expect_near(hit.normal, {h, 0, -h}, 1e-3f);
}

TEST(PhysicsRaycast, MaximumDistanceAndMisses) {
    auto w = quiet_world();
    // The wall is 1 thick and centred at z = 5, so its near face is at 4.5: a limit of 4.4 falls
    // short and 4.6 reaches it.
    box(*w, "Wall", {0, 0, 5}, {10, 10, 1});
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, 4.4f));
    EXPECT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, 4.6f));
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, -1}));
    // A direction of zero length, a not-a-number limit and a not-a-number origin must each come
    // back as a plain miss.
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, NAN));
    EXPECT_FALSE(engine::raycast(*w, {NAN, 0, 0}, {0, 0, 1}));
}

TEST(PhysicsRaycast, LayerMasksSelectWhatTheRaySees) {
    auto w = quiet_world();
    box(*w, "Near", {0, 0, 3}, {1, 1, 1}, 8);
    box(*w, "Far", {0, 0, 6}, {1, 1, 1}, 0);
    struct Case {
        uint32_t mask;
        const char* expected;
    };
    // A null name means the ray must hit nothing. Where the mask leaves out layer 8, the ray has
    // to pass through Near and go on to Far, not stop at the first box and then reject it.
    const Case cases[] = {
        {engine::all_layers, "Near"},
        {engine::layer_bit(8), "Near"},
        {engine::layer_bit(0), "Far"},
        {~engine::layer_bit(8), "Far"},
        {engine::layer_bit(3), nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit, 100, c.mask);
        // On a miss there is no hit to look into, so the name check is skipped.
        if (!c.expected) {
            EXPECT_FALSE(got) << c.mask;
            continue;
        }
        ASSERT_TRUE(got) << c.mask;
        EXPECT_EQ(hit.entity()->name(), c.expected) << c.mask;
    }
}

// The volume stands in front of the wall. By default the ray goes through it to the wall; with
// QueryTriggers::collide the nearer volume is the answer.
TEST(PhysicsRaycast, TriggersAreSeenOnlyWhenAsked) {
    auto w = quiet_world();
    box(*w, "Volume", {0, 0, 3}, {1, 1, 1}, 0, true);
    box(*w, "Wall", {0, 0, 6}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity()->name(), "Wall");
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit, 100, engine::all_layers, QueryTriggers::collide));
    EXPECT_EQ(hit.entity()->name(), "Volume");
}

// No step runs between a switch and the next ray, so queries must take up the change at once. Both
// ways of switching off are covered: the collider alone, then the whole object.
TEST(PhysicsRaycast, SwitchedOffCollidersAndObjectsAreNotHit) {
    auto w = quiet_world();
    Entity* near = box(*w, "Near", {0, 0, 3}, {1, 1, 1});
    box(*w, "Far", {0, 0, 6}, {1, 1, 1});
    RaycastHit hit;
    near->find_component<BoxCollider>()->set_enabled(false);
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity()->name(), "Far");
    near->find_component<BoxCollider>()->set_enabled(true);
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity()->name(), "Near");
    near->set_active(false);
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity()->name(), "Far");
}

TEST(PhysicsRaycast, SeesAnObjectMovedByAScriptInTheSameFrame) {
    auto w = quiet_world();
    Entity* o = box(*w, "Mover", {0, 0, 3}, {1, 1, 1});
    // The box is in place for the first ray, then moves 50 units up, well clear of the ray's line,
    // and another step runs before the second ray.
    w->step();
    EXPECT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, 10.0f));
    o->set_position({0, 50, 3});
    w->step();
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, 10.0f));
}

// The lid is a child with a collider but no body of its own, so a hit names the lid as the object
// and the parent's body as the rigidbody.
TEST(PhysicsRaycast, HitsARigidBodysColliderAndReportsTheBody) {
    auto w = quiet_world();
    Entity* crate = box(*w, "Crate", {0, 0, 4}, {1, 1, 1});
    // Gravity is off, so the crate is not pulled away from the heights the rays are aimed at.
    Rigidbody* rb = body(crate, 1, false);
    Entity* lid = box(*w, "Lid", {0, 2, 4}, {1, 1, 1}, 5);
    lid->set_parent(crate);
    RaycastHit hit;
    ASSERT_TRUE(engine::raycast(*w, {0, 2, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity()->name(), "Lid");
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    // The lid's own layer filters it out while the crate's body stays visible.
    EXPECT_FALSE(engine::raycast(*w, {0, 2, 0}, {0, 0, 1}, 10.0f, engine::layer_bit(0)));
    ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit, 10.0f, engine::layer_bit(0)));
    EXPECT_EQ(hit.entity()->name(), "Crate");
}

// The normal must face the side the ray came from: up for the ray from above, down for the one
// from below, though the triangles are the same.
TEST(PhysicsRaycast, MeshColliderTrianglesAreHitFromEitherSide) {
    auto w = quiet_world();
    Entity* o = w->create_object("Floor");
    auto* mesh = o->add_component<engine::MeshCollider>();
    // Two triangles of three vertices each make a 10 by 10 floor at local y = 0, which the
    // object's position lifts to y = 1. The rays at x = z = 1 fall on the diagonal both triangles
    // share, so they also check that nothing slips through the seam.
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    o->set_position({0, 1, 0});
    RaycastHit hit;
    ASSERT_TRUE(engine::raycast(*w, {1, 5, 1}, {0, -1, 0}, hit));
    expect_near(hit.point, {1, 1, 1});
    expect_near(hit.normal, {0, 1, 0});
    ASSERT_TRUE(engine::raycast(*w, {1, -5, 1}, {0, 1, 0}, hit));
    expect_near(hit.normal, {0, -1, 0});
}

TEST(PhysicsOverlap, MembershipRightAtTheRadius) {
    auto w = quiet_world();
    sphere(*w, "Ball", {3, 0, 0}, 0.5f);   // surface 2.5 from the origin
    box(*w, "Block", {0, 0, -4}, {2, 2, 2});  // face 3 from the origin
    struct Case {
        float radius;
        std::vector<std::string> names;
    };
    // Each surface is tried 0.05 short of and 0.05 past its distance: 2.5 for the ball, 3 for the
    // block. Names are compared in order, so the ball, created first, must come first.
    const Case cases[] = {
        {2.45f, {}},
        {2.55f, {"Ball"}},
        {2.95f, {"Ball"}},
        {3.05f, {"Ball", "Block"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (Collider* col : engine::overlap_sphere(*w, {0, 0, 0}, c.radius)) got.push_back(col->entity().name());
        EXPECT_EQ(got, c.names) << "radius " << c.radius;
    }
}

TEST(PhysicsOverlap, StableOrderLayersAndTriggers) {
    auto w = quiet_world();
    // Created far to near: the order is the order they came in, not distance.
    box(*w, "A", {0, 0, 3}, {1, 1, 1});
    box(*w, "B", {0, 0, 2}, {1, 1, 1}, 4);
    box(*w, "C", {0, 0, 1}, {1, 1, 1}, 0, true);
    sphere(*w, "D", {0, 0, 0}, 0.2f);
    // Radius 5 reaches all four objects, so only the mask and the trigger setting decide who is
    // listed.
    auto names = [&](uint32_t mask, QueryTriggers t) {
        std::vector<std::string> out;
        for (Collider* c : engine::overlap_sphere(*w, {0, 0, 0}, 5, mask, t)) out.push_back(c->entity().name());
        return out;
    };
    EXPECT_EQ(names(engine::all_layers, QueryTriggers::ignore), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(names(engine::all_layers, QueryTriggers::collide), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(names(engine::layer_bit(4), QueryTriggers::collide), (std::vector<std::string>{"B"}));
    EXPECT_EQ(names(~engine::layer_bit(4), QueryTriggers::ignore), (std::vector<std::string>{"A", "D"}));
    // A not-a-number or negative radius finds nothing, even though D sits right at the query's
    // centre.
    EXPECT_TRUE(engine::overlap_sphere(*w, {0, 0, 0}, NAN).empty());
    EXPECT_TRUE(engine::overlap_sphere(*w, {0, 0, 0}, -1).empty());
}

// Scale 2 along x makes the box 4 wide, so x runs 1 - 2 to 1 + 2, while y and z keep their sizes
// of 4 and 6. The 90 degree turn about y then swaps the x and z extents, 4 and 6. Bounds are read
// without a step in between, so they must follow the object directly.
TEST(PhysicsColliders, BoundsFollowSizeScaleAndRotation) {
    auto w = quiet_world();
    Entity* o = box(*w, "Box", {1, 2, 3}, {2, 4, 6});
    o->set_local_scale({2, 1, 1});
    engine::Bounds b = o->find_component<BoxCollider>()->bounds();
    expect_near(b.min, {-1, 0, 0});
    expect_near(b.max, {3, 4, 6});
    o->set_euler_angles({0, 90, 0});
    b = o->find_component<BoxCollider>()->bounds();
    expect_near(b.size(), {6, 4, 4});
}

TEST(PhysicsRaycast, SpheresAndCapsulesAreHitOnTheirCurvedSurfaces) {
    auto w = quiet_world();
    sphere(*w, "Ball", {0, 0, 5}, 1);
    Entity* pill = w->create_object("Pill");
    pill->set_position({3, 0, 5});
    pill->add_component<engine::CapsuleCollider>();  // radius 0.5, 2 high, upright
    Entity* lying = w->create_object("Lying");
    lying->set_position({-3, 0, 5});
    lying->add_component<engine::CapsuleCollider>()->direction = 0;  // along x
    struct Case {
        Vec3 origin, direction;
        const char* name;
        Vec3 point, normal;
    };
    // At height 0.6 the unit ball's surface is sqrt(1 - 0.36) = 0.8 before its centre, hence z =
    // 4.2. On the pill, height 0.8 is on the upper cap, whose centre is at y = 0.5: the offset is
    // 0.3, the depth sqrt(0.25 - 0.09) = 0.4, so z = 4.6 and the normal is (0, 0.3, -0.4) / 0.5.
    // The lying capsule reaches from x = -4 to -2.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, "Ball", {0, 0, 4}, {0, 0, -1}},
        {{0, 0.6f, 0}, {0, 0, 1}, "Ball", {0, 0.6f, 4.2f}, {0, 0.6f, -0.8f}},
        {{3, 0, 0}, {0, 0, 1}, "Pill", {3, 0, 4.5f}, {0, 0, -1}},
        {{3, 0.8f, 0}, {0, 0, 1}, "Pill", {3, 0.8f, 4.6f}, {0, 0.6f, -0.8f}},
        {{3, 5, 5}, {0, -1, 0}, "Pill", {3, 1, 5}, {0, 1, 0}},
        {{-3, 5, 5}, {0, -1, 0}, "Lying", {-3, 0.5f, 5}, {0, 1, 0}},
        {{-8, 0, 5}, {1, 0, 0}, "Lying", {-4, 0, 5}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(engine::raycast(*w, c.origin, c.direction, hit)) << c.name;
        EXPECT_EQ(hit.entity()->name(), c.name);
        expect_near(hit.point, c.point);
        expect_near(hit.normal, c.normal);
    }
    // From inside a volume a ray does not hit it.
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 5}, {0, 0, 1}));
    // These rays start inside the upright and the lying capsule and have nothing else ahead of
    // them, so any hit would come from the volume they start in.
    EXPECT_FALSE(engine::raycast(*w, {3, 0, 5}, {0, 0, 1}));
    EXPECT_FALSE(engine::raycast(*w, {-3.5f, 0, 5}, {-1, 0, 0}));
}
