// Colliders made invalid while the game runs (a size, radius or height set through the scenario
// runner, a parent scaled to nothing, an object moved to not-a-number): each leaves the
// simulation with one error naming its object, the rest of the world carries on, and a valid
// value brings it back.
#include <cmath>
#include <sstream>

#include "app/scenario.h"
#include "platform/physics/physics_fixture.h"

using namespace physics_test;
using engine::CapsuleCollider;
using engine::CharacterController;
using engine::QueryTriggers;
using engine::RaycastHit;

namespace {

// A world behind the scenario runner, so field changes go through `set` as in `sim`: flat
// ground, a wall far down the ray and a ball dropped to one side that must keep simulating.
struct Range {
    std::ostringstream out;
    app::ScenarioRunner runner{{}, out};
    engine::World& w = runner.world();
    Entity* bystander = nullptr;
    int line = 0;

    Range() {
        box(w, "Ground", {0, -0.5f, 0}, {40, 1, 40});
        box(w, "Wall", {0, 0, 10}, {20, 20, 1});
        bystander = sphere(w, "Bystander", {5, 3, 0}, 0.5f);
        body(bystander);
    }

    void sim(const std::string& text) {
        ASSERT_TRUE(runner.run_line(text, ++line)) << text << ": " << runner.last_error();
    }
    void step(int frames) { sim("step " + std::to_string(frames)); }

    // The nearest object along +z from height `y` at the origin.
    std::string seen_at(float y, QueryTriggers triggers) {
        RaycastHit hit;
        if (!engine::raycast(w, {0, y, 0}, {0, 0, 1}, hit, 50, engine::all_layers, triggers))
            return "nothing";
        return hit.entity()->name();
    }

    bool overlaps(Vec3 at, const Collider* c, QueryTriggers triggers) {
        auto found = engine::overlap_sphere(w, at, 0.1f, engine::all_layers, triggers);
        return std::find(found.begin(), found.end(), c) != found.end();
    }
};

using Change = std::function<void(Range&, Collider&)>;

struct Case {
    const char* name;
    std::function<Collider*(Range&)> build;  // a collider on the ray, 3 units ahead
    Change spoil, mend;
};

// The changes: a field set as `sim` does, or a script moving or scaling an object.
Change sim_set(std::string path_field_value) {
    return [line = "set " + path_field_value](Range& r, Collider&) { r.sim(line); };
}
Change move_to(Vec3 p) {
    return [p](Range&, Collider& c) { c.entity().set_position(p); };
}
Change scale_to(Vec3 s, bool parent = false) {
    return [s, parent](Range&, Collider& c) {
        Entity& o = c.entity();
        (parent ? *o.parent() : o).set_local_scale(s);
    };
}
Change box_size(Vec3 s) {
    return [s](Range&, Collider& c) {
        static_cast<BoxCollider&>(c).size = s;
        c.refresh_shape();
    };
}

constexpr Vec3 ahead{0, 0.5f, 3};

Collider* crate(Range& r) {
    Entity* o = box(r.w, "Crate", ahead, {1, 1, 1});
    body(o);
    return o->find_component<BoxCollider>();
}

Collider* ball(Range& r) {
    Entity* o = sphere(r.w, "Ball", ahead, 0.5f);
    body(o);
    return o->find_component<SphereCollider>();
}

Collider* pill(Range& r) {
    Entity* o = r.w.create_object("Pill");
    o->set_position({0, 1, 3});
    auto* c = o->add_component<CapsuleCollider>();
    body(o);
    return c;
}

// A weightless body whose colliders are on child objects: the target and a small hub above.
Collider* wheel(Range& r) {
    Entity* cart = r.w.create_object("Cart");
    cart->set_position(ahead);
    body(cart, 1, false);
    sphere(r.w, "Hub", ahead + Vec3{0, 1.5f, 0}, 0.2f)->set_parent(cart);
    Entity* child = box(r.w, "Wheel", ahead, {1, 1, 1});
    child->set_parent(cart);
    return child->find_component<BoxCollider>();
}

Collider* zone(Range& r) {
    return box(r.w, "Zone", ahead, {2, 2, 2}, 0, true)->find_component<BoxCollider>();
}

Collider* pillar(Range& r) {
    return box(r.w, "Pillar", ahead, {1, 1, 1})->find_component<BoxCollider>();
}

Collider* held_pillar(Range& r) {
    Collider* c = pillar(r);
    c->entity().set_parent(r.w.create_object("Holder"));
    return c;
}

Collider* hero(Range& r) {
    Entity* o = r.w.create_object("Hero");
    o->set_position({0, 0, 3});
    auto* cc = o->add_component<CharacterController>();
    cc->center = {0, 1, 0};
    return cc;
}

const Vec3 no_number{0, std::numeric_limits<float>::quiet_NaN(), 0};

const Case cases[] = {
    {"flat box on a body", crate, sim_set("Crate BoxCollider.size [1,0,1]"),
     sim_set("Crate BoxCollider.size [1,1,1]")},
    {"inside-out box on a body", crate, sim_set("Crate BoxCollider.size [1,-2,1]"),
     sim_set("Crate BoxCollider.size [1,1,1]")},
    {"box on a body too tall to simulate", crate, sim_set("Crate BoxCollider.size [1,1e19,1]"),
     sim_set("Crate BoxCollider.size [1,1,1]")},
    {"box on a body thinner than can be simulated", crate,
     sim_set("Crate BoxCollider.size [1e-6,1e-45,1e-45]"),
     sim_set("Crate BoxCollider.size [1,1,1]")},
    {"not-a-number box on a body", crate, box_size(Vec3{1, 1, 1} + no_number), box_size({1, 1, 1})},
    {"ball on a body with an endless radius", ball,
     // A scene or `set` refuses a number past float range, so the endless radius is set in code.
     [](Range&, Collider& c) {
         static_cast<SphereCollider&>(c).radius = INFINITY;
         c.refresh_shape();
     },
     sim_set("Ball SphereCollider.radius 0.5")},
    {"capsule on a body with no height", pill, sim_set("Pill CapsuleCollider.height -1"),
     sim_set("Pill CapsuleCollider.height 2")},
    {"body's child moved far out", wheel, move_to({0, 0.5f, 1e19f}), move_to(ahead)},
    {"body moved to not-a-number", crate, move_to(ahead + no_number), move_to(ahead)},
    {"body's parent scaled to nothing", wheel, scale_to({0, 0, 0}, true),
     scale_to({1, 1, 1}, true)},
    {"trigger with no depth", zone, sim_set("Zone BoxCollider.size [2,2,0]"),
     sim_set("Zone BoxCollider.size [2,2,2]")},
    {"static box's parent squashed", held_pillar, scale_to({1, 0, 1}, true),
     scale_to({1, 1, 1}, true)},
    {"static box stretched past what can be simulated", pillar, scale_to({1e6f, 1, 1}),
     scale_to({1, 1, 1})},
    {"static box moved to not-a-number", pillar, move_to(ahead + no_number), move_to(ahead)},
    {"static box with a not-a-number scale", pillar, scale_to(Vec3{1, 1, 1} + no_number),
     scale_to({1, 1, 1})},
    {"character controller with no radius", hero, sim_set("Hero CharacterController.radius 0"),
     sim_set("Hero CharacterController.radius 0.5")},
    {"character controller moved to not-a-number", hero, move_to(no_number), move_to({0, 0, 3})},
};

}  // namespace

TEST(PhysicsInvalidAtRunTime, AColliderLeavesWithOneErrorAndComesBackWhenValid) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Range r;
        Collider* target = c.build(r);
        const std::string name = target->entity().name();
        const std::string named = "\"" + target->entity().path() + "\"";
        const Vec3 place = target->bounds().center();
        const QueryTriggers triggers =
            target->is_trigger ? QueryTriggers::collide : QueryTriggers::ignore;
        auto* controller = dynamic_cast<CharacterController*>(target);
        r.step(10);
        ASSERT_EQ(r.seen_at(place.y, triggers), name);
        ASSERT_TRUE(r.overlaps(place, target, triggers));

        // Twice: the second time it goes out is named again, once.
        for (size_t round = 1; round <= 2; ++round) {
            c.spoil(r, *target);
            for (int i = 0; i < 60; ++i) {
                r.step(1);
                // The player's step keeps moving it: nothing is touched, nothing moves.
                if (controller) {
                    EXPECT_EQ(controller->move({0, -0.1f, 0}), engine::collided_none);
                }
            }
            EXPECT_EQ(errors_mentioning(r.w, named), round);
            EXPECT_EQ(r.seen_at(place.y, triggers), "Wall");
            EXPECT_FALSE(r.overlaps(place, target, triggers));

            c.mend(r, *target);
            r.step(10);
            EXPECT_EQ(r.seen_at(place.y, triggers), name);
            EXPECT_TRUE(r.overlaps(place, target, triggers));
            EXPECT_EQ(errors_mentioning(r.w, named), round);
        }
        // The rest of the world never saw a bad number.
        Vec3 ball = r.bystander->position();
        EXPECT_TRUE(std::isfinite(ball.x) && std::isfinite(ball.y) && std::isfinite(ball.z));
        EXPECT_NEAR(ball.y, 0.5f, 0.05f);
        EXPECT_NEAR(ball.x, 5.0f, 0.05f);
        if (!controller) {
            EXPECT_NEAR(target->entity().position().y, place.y, 0.05f);
        }
    }
}

TEST(PhysicsInvalidAtRunTime, ABodyGoesOnWithoutItsRefusedCollider) {
    Range r;
    Entity* crate = box(r.w, "Crate", {0, 0.5f, 3}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    Entity* lid = box(r.w, "Lid", {0, 1.5f, 3}, {1, 1, 1});
    lid->set_parent(crate);
    r.step(10);
    ASSERT_EQ(r.seen_at(1.5f, QueryTriggers::ignore), "Lid");

    lid->find_component<BoxCollider>()->size = {NAN, NAN, NAN};
    lid->find_component<BoxCollider>()->refresh_shape();
    r.step(5);
    rb->add_force({1, 0, 0}, engine::ForceMode::impulse);
    r.step(60);
    EXPECT_GT(crate->position().x, 0.05f);
    EXPECT_EQ(r.seen_at(1.5f, QueryTriggers::ignore), "Wall");
    EXPECT_EQ(r.seen_at(0.5f, QueryTriggers::ignore), "Crate");
    // Left alone, it comes to rest and sleeps: a size left at not-a-number is no change, so the
    // body is not rebuilt every step.
    r.step(250);
    EXPECT_TRUE(rb->is_sleeping());
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
    EXPECT_EQ(errors_mentioning(r.w, "\"Crate/Lid\""), 1u);
    EXPECT_EQ(errors_mentioning(r.w, "\"Crate\""), 0u);
    // A blast out of reach of the crate's own box does not reach it through the refused lid.
    rb->add_explosion_force(100, crate->position() + Vec3{0, 0, -8}, 5);
    EXPECT_EQ(rb->pending_force(), (Vec3{}));

    r.sim("set Crate/Lid BoxCollider.size [1,1,1]");
    r.step(10);
    RaycastHit hit;
    ASSERT_TRUE(engine::raycast(r.w, {crate->position().x, 1.5f, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), lid);
    EXPECT_EQ(hit.rigidbody, rb);
}

TEST(PhysicsInvalidAtRunTime, AFallingBodyWithoutAValidColliderWaitsAndFallsOnWhenMended) {
    Range r;
    Entity* crate = box(r.w, "Crate", {0, 6, 3}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    r.step(20);
    float y = crate->position().y;
    ASSERT_LT(y, 5.9f);
    r.sim("set Crate BoxCollider.size [0,0,0]");
    r.step(30);
    EXPECT_EQ(crate->position().y, y);
    EXPECT_EQ(r.seen_at(y, QueryTriggers::ignore), "Wall");
    EXPECT_TRUE(engine::overlap_sphere(r.w, crate->position(), 0.2f).empty());
    r.sim("set Crate BoxCollider.size [1,1,1]");
    r.step(200);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity().length(), 0.0f, 0.05f);
    EXPECT_EQ(errors_mentioning(r.w, "\"Crate\""), 1u);
}

TEST(PhysicsInvalidAtRunTime, BadNumbersGivenToABodyPoisonNothing) {
    using engine::ForceMode;
    using Push = std::function<void(Range&, Rigidbody&)>;
    auto sim_line = [](std::string text) -> Push {
        return [line = "set Victim Rigidbody." + text](Range& r, Rigidbody&) { r.sim(line); };
    };
    struct BodyCase {
        const char* name;
        size_t errors;  // naming the victim
        Push spoil;
    };
    const BodyCase body_cases[] = {
        {"endless mass", 1, [](Range&, Rigidbody& b) { b.mass = INFINITY; }},
        {"mass too heavy to weigh", 1, sim_line("mass 1e38")},
        {"mass too light to push", 1, sim_line("mass 1e-45")},
        {"no mass", 1, sim_line("mass 0")},
        {"not-a-number mass", 1, [](Range&, Rigidbody& b) { b.mass = NAN; }},
        {"not-a-number drag", 0, [](Range&, Rigidbody& b) { b.drag = NAN; }},
        {"not-a-number angular drag", 0, [](Range&, Rigidbody& b) { b.angular_drag = NAN; }},
        {"endless drag", 0, [](Range&, Rigidbody& b) { b.drag = INFINITY; }},
        {"endless velocity", 1,
         [](Range&, Rigidbody& b) {
             b.set_velocity({0, INFINITY, 0});
         }},
        {"not-a-number spin", 1,
         [](Range&, Rigidbody& b) {
             b.set_angular_velocity({NAN, 0, 0});
         }},
        {"a velocity too large to square", 1,
         [](Range&, Rigidbody& b) {
             b.set_velocity({0, 0, -3e38f});
         }},
        // Squarable, but Bullet would give up on a body this fast: the speed waited in it until
        // a rebuild woke it with not-a-number motion.
        {"a velocity too fast to follow, then a shape edit", 1,
         [](Range& r, Rigidbody& b) {
             b.set_velocity({2, 1e19f, 2});
             r.step(3);
             auto* box_collider = b.entity().find_component<engine::BoxCollider>();
             box_collider->size = {1.5f, 1, 0.8f};
             box_collider->refresh_shape();
         }},
        {"a spin too large to square", 1,
         [](Range&, Rigidbody& b) {
             b.set_angular_velocity({0, 3e38f, 0});
         }},
        {"a twist past what its spin can hold", 1,
         [](Range& r, Rigidbody& b) {
             r.sim("set Victim Rigidbody.use_gravity false");
             b.entity().set_position({0, 5, 3});
             r.step(2);
             b.add_torque({1e19f, 1e19f, 0}, ForceMode::impulse);
         }},
        {"a force too large to square", 1,
         [](Range&, Rigidbody& b) {
             b.add_force({0, 3e38f, 0});
         }},
    };
    for (const BodyCase& c : body_cases) {
        SCOPED_TRACE(c.name);
        Range r;
        // Not a cube: its spin turns it over the way a real body's does.
        Entity* victim = box(r.w, "Victim", ahead, {1.6f, 1, 0.8f});
        Rigidbody* rb = body(victim);
        Entity* rider = box(r.w, "Rider", ahead + Vec3{0, 1, 0}, {1, 1, 1});
        Rigidbody* rider_body = body(rider);
        r.step(30);
        c.spoil(r, *rb);
        r.step(120);
        for (Entity* o : {victim, rider, r.bystander}) {
            Vec3 p = o->position();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << o->name();
        }
        for (Rigidbody* b : {rb, rider_body}) {
            Vec3 v = b->velocity(), w = b->angular_velocity();
            engine::Quat q = b->entity().rotation();
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                        std::isfinite(q.w));
        }
        EXPECT_NEAR(r.bystander->position().y, 0.5f, 0.05f);
        EXPECT_EQ(errors_mentioning(r.w, "\"Victim\""), c.errors);
        EXPECT_EQ(r.seen_at(8, QueryTriggers::ignore), "Wall");
        EXPECT_EQ(errors_mentioning(r.w, "\"Rider\""), 0u);
        // Sound values again, and it answers a push as before.
        rb->mass = 1;
        rb->drag = 0;
        rb->angular_drag = 0.05f;
        rb->set_velocity({});
        rb->set_angular_velocity({});
        r.step(5);
        float y = victim->position().y;
        rb->add_force({0, 3, 0}, ForceMode::impulse);
        r.step(5);
        EXPECT_GT(victim->position().y, y + 0.05f);
    }
}
