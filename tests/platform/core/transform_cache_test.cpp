// Cached world transforms and the move lists that services read instead of walking the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace {

using namespace engine;

struct Reference {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// World values worked out from the local ones through every parent, as if nothing were cached.
Reference walk_up(const Entity& o) {
    if (!o.parent()) return {o.local_position(), o.local_rotation(), o.local_scale()};
    Reference up = walk_up(*o.parent());
    return {up.position + up.rotation * scale(up.scale, o.local_position()),
            (up.rotation * o.local_rotation()).normalized(), scale(up.scale, o.local_scale())};
}

void expect_matches_chain(const std::vector<Entity*>& objects, const std::string& step) {
    for (const Entity* o : objects) {
        Reference r = walk_up(*o);
        SCOPED_TRACE(step + ", object " + o->name());
        EXPECT_NEAR(o->position().x, r.position.x, 1e-4f);
        EXPECT_NEAR(o->position().y, r.position.y, 1e-4f);
        EXPECT_NEAR(o->position().z, r.position.z, 1e-4f);
        EXPECT_NEAR(std::fabs(dot(o->rotation(), r.rotation)), 1.0f, 1e-5f);
        EXPECT_NEAR(o->world_scale().x, r.scale.x, 1e-5f);
        EXPECT_NEAR(o->world_scale().y, r.scale.y, 1e-5f);
        EXPECT_NEAR(o->world_scale().z, r.scale.z, 1e-5f);
    }
}

// A chain four deep (a/b/c/d) and a second root (e); every change, read at once or after further
// changes, gives what walking the chain gives.
TEST(TransformCacheTest, WorldValuesFollowEveryKindOfChange) {
    auto world = testing_support::quiet_world();
    Entity* a = world->create_object("a");
    Entity* b = world->create_object("b", a);
    Entity* c = world->create_object("c", b);
    Entity* d = world->create_object("d", c);
    Entity* e = world->create_object("e");
    std::vector<Entity*> all{a, b, c, d, e};
    for (Entity* o : all) o->set_local_position({1, 2, 3});
    expect_matches_chain(all, "set up");

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    std::vector<Step> steps{
        {"root moved",
         [&] {
             a->set_local_position({5, -1, 2});
         }},
        {"middle turned",
         [&] {
             b->set_local_euler_angles({10, 45, -20});
         }},
        {"root scaled",
         [&] {
             a->set_local_scale({2, 0.5f, 3});
         }},
        {"leaf placed in the world",
         [&] {
             d->set_position({-4, 7, 1});
         }},
        {"middle placed and turned in the world",
         [&] {
             c->set_position_and_rotation({3, 3, 3}, Quat::euler(0, 90, 0));
         }},
        {"root and leaf both changed before a read",
         [&] {
             a->set_local_euler_angles({0, 30, 0});
             d->set_local_position({0, 0, 9});
         }},
        {"subtree moved under another root keeping its place", [&] { c->set_parent(e); }},
        {"new parent moved",
         [&] {
             e->set_local_position({-10, 0, 0});
         }},
        {"old parent moved (no longer above it)",
         [&] {
             b->set_local_position({100, 0, 0});
         }},
        {"moved back to the root without keeping its place",
         [&] { c->set_parent(nullptr, false); }},
        {"under the leaf of the first chain", [&] { e->set_parent(b, false); }},
        {"first chain turned", [&] { a->set_rotation(Quat::euler(-30, 10, 5)); }},
    };
    for (const Step& s : steps) {
        s.change();
        expect_matches_chain(all, s.name);
        // A second change of the same kind on already stale values, read afterwards.
        a->set_local_position(a->local_position() + Vec3{0.5f, 0, 0});
        s.change();
        expect_matches_chain(all, std::string(s.name) + " twice");
    }
}

// Which watched objects a list reports, by name, in the order visited.
std::vector<std::string> take(World& w, int list) {
    std::vector<std::string> names;
    w.take_moves(list, [&](Entity& o) { names.push_back(o.name()); });
    return names;
}

TEST(TransformCacheTest, MoveListsReportEachWatchedObjectOnceAfterAnyMoveAbove) {
    auto world = testing_support::quiet_world();
    int list = world->open_move_list();
    Entity* root = world->create_object("root");
    Entity* middle = world->create_object("middle", root);
    Entity* leaf = world->create_object("leaf", middle);
    Entity* other = world->create_object("other");
    leaf->watch_moves(list, true);
    EXPECT_EQ(take(*world, list), std::vector<std::string>{"leaf"});  // new on the list
    EXPECT_TRUE(take(*world, list).empty());

    // Moves above it, several times and at several levels, report it once.
    root->set_local_position({1, 0, 0});
    middle->set_local_position({0, 1, 0});
    leaf->set_local_position({0, 0, 1});
    root->set_local_position({2, 0, 0});
    other->set_local_position({9, 9, 9});  // not watched
    std::vector<Vec3> seen;
    world->take_moves(list, [&](Entity& o) { seen.push_back(o.position()); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, 2, 1e-6f);
    EXPECT_NEAR(seen[0].y, 1, 1e-6f);
    EXPECT_NEAR(seen[0].z, 1, 1e-6f);

    // Moved again after it was taken: the unwatched middle stays stale until read, and a move
    // above it must still reach the leaf.
    root->set_local_position({3, 0, 0});
    EXPECT_EQ(take(*world, list), std::vector<std::string>{"leaf"});
    middle->set_local_scale({2, 2, 2});
    root->set_local_position({4, 0, 0});
    EXPECT_EQ(take(*world, list), std::vector<std::string>{"leaf"});

    // Put under another parent, then that parent moves.
    leaf->set_parent(other);
    EXPECT_EQ(take(*world, list), std::vector<std::string>{"leaf"});
    other->set_local_position({0, 5, 0});
    EXPECT_EQ(take(*world, list), std::vector<std::string>{"leaf"});
    root->set_local_position({7, 0, 0});  // its old parents no longer move it
    EXPECT_TRUE(take(*world, list).empty());

    // No longer watched: no longer reported.
    leaf->watch_moves(list, false);
    other->set_local_position({0, 6, 0});
    EXPECT_TRUE(take(*world, list).empty());
}

TEST(TransformCacheTest, EachListKeepsItsOwnMovesAndForgetsDestroyedObjects) {
    auto world = testing_support::quiet_world();
    int physics = world->open_move_list();
    int drawing = world->open_move_list();
    Entity* root = world->create_object("root");
    Entity* body = world->create_object("body", root);
    Entity* mesh = world->create_object("mesh", root);
    body->watch_moves(physics, true);
    mesh->watch_moves(drawing, true);
    body->watch_moves(drawing, true);
    take(*world, physics);
    take(*world, drawing);

    root->set_local_position({1, 0, 0});
    EXPECT_EQ(take(*world, physics), std::vector<std::string>{"body"});
    root->set_local_position({2, 0, 0});  // the drawing list has not looked since the first move
    auto drawn = take(*world, drawing);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"body", "mesh"}));
    EXPECT_EQ(take(*world, physics), std::vector<std::string>{"body"});

    // Destroyed while on a list: gone from it, the rest still there.
    root->set_local_position({3, 0, 0});
    world->destroy_at_once(body);
    EXPECT_TRUE(take(*world, physics).empty());
    EXPECT_EQ(take(*world, drawing), std::vector<std::string>{"mesh"});

    // A move made while visiting waits for the next look.
    root->set_local_position({4, 0, 0});
    int visits = 0;
    world->take_moves(drawing, [&](Entity& o) {
        ++visits;
        o.set_local_position(o.local_position() + Vec3{1, 0, 0});
    });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(take(*world, drawing), std::vector<std::string>{"mesh"});
}

}  // namespace
