// Rigid bodies through the real loop: gravity and resting contact, fixed steps and the time
// scale, kinematic bodies, forces and impulses, the explosion falloff, collision events and
// refused input.
#include <cmath>

#include "platform/physics/physics_fixture.h"

using namespace physics_test;
using engine::ForceMode;

namespace {

// Past the first frame, n frames of this length advance the simulation by n * 0.02 s; the expected
// speeds and distances below are worked out from that.
constexpr float step_time = 0.02f;  // one physics step per frame

// The box is 1 high and centred at y = -0.5, so its top face lies at y = 0 and a unit crate at
// rest has its centre at y = 0.5. It gets no rigid body.
Entity* ground(engine::World& w) { return box(w, "Ground", {0, -0.5f, 0}, {40, 1, 40}); }

// A crate placed on the ground and left until it sleeps, both counting their contacts.
struct SleepingCrate {
    Rigidbody* body = nullptr;
    ContactCounter* on_crate = nullptr;
    ContactCounter* on_ground = nullptr;
};

// The crate's centre is fixed at y = 0.5, so a height of 1 starts it touching the ground. Sleep is
// not checked here; callers assert it before relying on it.
SleepingCrate sleeping_crate(engine::World& w, const std::string& name, Vec3 size) {
    Entity* g = ground(w);
    Entity* crate = box(w, name, {0, 0.5f, 0}, size);
    // The counters go on before the first step, so the first contact with the ground is counted
    // and callers start from one collision on both sides.
    SleepingCrate made{body(crate), counter(crate), counter(g)};
    // 200 frames are about 4 s, time for the crate to come to rest and fall asleep.
    w.step_frames(200, step_time);
    return made;
}

// Afterwards the body has been through one physics step, so impulses can be read back at once. A
// body with gravity has already fallen for that one step.
void settle_in(engine::World& w) {
    // The first frame has no elapsed time; the second runs the first physics step.
    w.step(step_time);
    w.step(step_time);
}

}  // namespace

TEST(PhysicsBodies, AFallingCrateComesToRestOnTheGround) {
    auto w = quiet_world();
    ground(*w);
    Entity* crate = box(*w, "Crate", {0, 3, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    // About 0.4 s of falling brings the crate down by some 0.7 m. The ground is 2.5 m below its
    // underside, so it is still in the air when its speed is checked.
    w->step_frames(20, step_time);
    EXPECT_LT(crate->position().y, 3.0f);
    EXPECT_LT(rb->velocity().y, -1.0f);
    w->step_frames(200, step_time);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity().length(), 0.0f, 0.05f);
}

TEST(PhysicsBodies, StepsFollowScaledTimeAndStopAtTimeScaleZero) {
    auto w = quiet_world();
    Entity* crate = box(*w, "Crate", {0, 10, 0}, {1, 1, 1});
    body(crate);
    settle_in(*w);
    // Taken after the first physics step, so that the exact comparison below shows that no step at
    // all runs while the scale is zero.
    float y = crate->position().y;
    w->set_time_scale(0);
    w->step_frames(30, step_time);
    EXPECT_EQ(crate->position().y, y);
    w->set_time_scale(1);
    // Free fall for 25 steps of 0.02 s: about g t^2 / 2.
    w->step_frames(25, step_time);
    // 25 steps from here plus the one inside settle_in make 26, or 0.52 s, and a drop of about
    // 1.33 m. The tolerance leaves room for integrating in steps instead of by the formula.
    float t = 26 * step_time;
    EXPECT_NEAR(10 - crate->position().y, 0.5f * 9.81f * t * t, 0.1f);
}

TEST(PhysicsBodies, KinematicBodiesAreNotMovedAndHoldUpWhatFallsOnThem) {
    auto w = quiet_world();
    Entity* platform = box(*w, "Platform", {0, 2, 0}, {4, 1, 4});
    // Gravity is switched on for this kinematic body, so staying at y = 2 shows that gravity, the
    // push and the force below are all without effect on it.
    Rigidbody* kin = body(platform, 1, true, true);
    Entity* crate = box(*w, "Crate", {0, 4, 0}, {1, 1, 1});
    body(crate);
    settle_in(*w);
    kin->add_force({0, 1000, 0}, ForceMode::impulse);
    kin->add_force({500, 0, 0});
    w->step_frames(150, step_time);
    EXPECT_EQ(platform->position(), (Vec3{0, 2, 0}));
    // The platform's top face is at 2 + 0.5 = 2.5, and half the crate's height puts its centre at
    // 3.
    EXPECT_NEAR(crate->position().y, 3.0f, 0.03f);
    // Moved by a script, it carries the crate's support along.
    platform->set_position({0, 1, 0});
    // The platform's top is now at 1.5, so the crate has to drop 1 m and rest at y = 2. It had
    // been lying still for a while, and a body at rest must notice that its support has gone.
    w->step_frames(100, step_time);
    EXPECT_EQ(platform->position(), (Vec3{0, 1, 0}));
    EXPECT_NEAR(crate->position().y, 2.0f, 0.03f);
}

// With mass 2, a force of 10 held for one 0.02 s step gives 10 / 2 * 0.02 = 0.1 m/s. The pending
// force is cleared by that step, so the second step leaves the speed as it was. Gravity is off to
// keep the sums clean.
TEST(PhysicsBodies, ForcesActForOneStepAndImpulsesAtOnce) {
    auto w = quiet_world();
    Entity* o = box(*w, "Puck", {0, 0, 0}, {1, 1, 1});
    Rigidbody* rb = body(o, 2, false);
    settle_in(*w);
    rb->add_force({10, 0, 0});
    EXPECT_EQ(rb->pending_force(), (Vec3{10, 0, 0}));
    w->step(step_time);
    EXPECT_NEAR(rb->velocity().x, 10.0f / 2 * step_time, 1e-4f);
    EXPECT_EQ(rb->pending_force(), (Vec3{}));
    w->step(step_time);
    EXPECT_NEAR(rb->velocity().x, 10.0f / 2 * step_time, 1e-4f);
    rb->add_force({0, 0, 6}, ForceMode::impulse);
    // Read without a step in between: an impulse of 6 on mass 2 changes the velocity by 3 m/s
    // inside the call.
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-4f);
}

TEST(PhysicsBodies, RelativeForcesAndTorquesUseTheBodysOwnAxes) {
    auto w = quiet_world();
    Entity* o = box(*w, "Turned", {0, 0, 0}, {1, 1, 1});
    // A quarter turn about y points the body's own z axis along world +x, so a push or spin given
    // along local z must show up on x and leave world z at zero.
    o->set_euler_angles({0, 90, 0});
    Rigidbody* rb = body(o, 1, false);
    settle_in(*w);
    rb->add_relative_force({0, 0, 4}, ForceMode::impulse);
    EXPECT_NEAR(rb->velocity().x, 4.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-3f);
    rb->add_relative_torque({0, 0, 1}, ForceMode::impulse);
    Vec3 spin = rb->angular_velocity();
    // The test is about the axis of the spin, so the size is only required to be clearly above
    // zero; it depends on the box's inertia.
    EXPECT_GT(spin.x, 0.1f);
    EXPECT_NEAR(spin.z, 0.0f, 1e-3f);
}

// The world has already run a frame when the object is made, and the force arrives before any step
// has seen the body. It must be kept until then: with mass 1, one step turns 200 into 200 * 0.02 =
// 4 m/s and 50 into 1 m/s. The object is not turned, so its axes match the world's.
TEST(PhysicsBodies, ForcesGivenBeforeTheBodyIsBuiltStillAct) {
    auto w = quiet_world();
    w->step(step_time);
    Entity* o = box(*w, "Grenade", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    Rigidbody* rb = body(o, 1, false);
    rb->add_relative_force({0, 50, 200});
    w->step(step_time);
    EXPECT_NEAR(rb->velocity().z, 200 * step_time, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 50 * step_time, 1e-3f);
}

// The strength is 10 * (1 - d / 5), where d runs from the explosion's centre to the nearest point
// of the box, not to its middle. A unit box at z = 5 has d = 4.5 and gets 10 * 0.1 = 1. With mass
// 1 and an impulse, the speed equals the strength.
TEST(PhysicsBodies, ExplosionPushFallsOffLinearlyToTheNearestSurface) {
    struct Case {
        Vec3 position;
        float upwards;
        float expected_speed;
        // Compared only when a speed is expected, since a zero velocity has no direction.
        Vec3 expected_direction;
    };
    const Case cases[] = {
        {{3, 0, 0}, 0, 5.0f, {1, 0, 0}},      // surface at 2.5 of radius 5: half strength
        {{0, 0, 5}, 0, 1.0f, {0, 0, 1}},      // surface at 4.5: a tenth
        {{-2, 0, 0}, 0, 7.0f, {-1, 0, 0}},    // surface at 1.5
        {{5.4f, 0, 0}, 0, 0.2f, {1, 0, 0}},   // surface at 4.9
        {{5.6f, 0, 0}, 0, 0.0f, {0, 0, 0}},   // surface beyond the radius: untouched
        {{0.2f, 0, 0}, 0, 10.0f, {1, 0, 0}},  // centre inside: full strength
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world, so no crate is left over to be pushed or touched by the
        // next.
        auto w = quiet_world();
        Entity* o = box(*w, "Crate", c.position, {1, 1, 1});
        Rigidbody* rb = body(o, 1, false);
        settle_in(*w);
        rb->add_explosion_force(10, {0, 0, 0}, 5, c.upwards, ForceMode::impulse);
        Vec3 v = rb->velocity();
        EXPECT_NEAR(v.length(), c.expected_speed, 1e-3f) << c.position.x << " " << c.position.z;
        if (c.expected_speed > 0) {
            Vec3 d = v.normalized();
            EXPECT_NEAR(d.x, c.expected_direction.x, 1e-3f);
            EXPECT_NEAR(d.z, c.expected_direction.z, 1e-3f);
        }
    }
}

// The upward modifier lowers the point the push seems to come from, which tilts the direction. The
// strength still comes from the real centre: 2.5 of radius 5 gives half of 10, the same as in the
// case without lift.
TEST(PhysicsBodies, ExplosionUpwardModifierLiftsWithoutChangingTheStrength) {
    auto w = quiet_world();
    Entity* o = box(*w, "Crate", {3, 0, 0}, {1, 1, 1});
    Rigidbody* rb = body(o, 1, false);
    settle_in(*w);
    rb->add_explosion_force(10, {0, 0, 0}, 5, 1, ForceMode::impulse);
    Vec3 v = rb->velocity();
    EXPECT_NEAR(v.length(), 5.0f, 1e-3f);
    // From the apparent centre (0, -1, 0) to the nearest point (2.5, 0, 0).
    EXPECT_NEAR(v.y / v.x, 1 / 2.5f, 1e-3f);
    // As a force it acts over the next step only.
    auto w2 = quiet_world();
    Entity* o2 = box(*w2, "Crate", {3, 0, 0}, {1, 1, 1});
    Rigidbody* rb2 = body(o2, 1, false);
    settle_in(*w2);
    // Left in the default mode, half of 100 is a force of 50, which one step on mass 1 turns into
    // 50 * 0.02 = 1 m/s.
    rb2->add_explosion_force(100, {0, 0, 0}, 5);
    w2->step(step_time);
    EXPECT_NEAR(rb2->velocity().x, 50 * step_time, 1e-3f);
}

// The crate lands after falling 1 m, in under half a second, and stays in contact for the rest of
// the 120 frames. One entry in each log shows that lasting contact is not reported again, and that
// the ground hears of it without a body of its own.
TEST(PhysicsBodies, CollisionEnterReachesBothObjectsOnce) {
    auto w = quiet_world();
    Entity* g = ground(*w);
    Entity* crate = box(*w, "Crate", {0, 1.5f, 0}, {1, 1, 1});
    body(crate);
    ContactCounter* on_crate = counter(crate);
    ContactCounter* on_ground = counter(g);
    w->step_frames(120, step_time);
    EXPECT_EQ(on_crate->collisions, 1);
    EXPECT_EQ(on_ground->collisions, 1);
    EXPECT_EQ(on_crate->log, (std::vector<std::string>{"collision Ground"}));
    EXPECT_EQ(on_ground->log, (std::vector<std::string>{"collision Crate"}));
}

// Many crates (more pairs than the contact table first holds, landing over many steps), resting
// until they sleep, woken again and one of them dropped anew: each new contact is one enter,
// resting, sleeping and waking are none.
TEST(PhysicsBodies, EachNewContactIsOneEnterAcrossManyRestingAndSleepingPairs) {
    auto w = quiet_world();
    Entity* g = ground(*w);
    // The grid of crates runs from x = -30 to 30, past the usual ground's edge at 20, so the
    // ground is widened before the first step.
    g->find_component<BoxCollider>()->size = {80, 1, 80};
    std::vector<Rigidbody*> crates;
    std::vector<ContactCounter*> counters;
    for (int i = 0; i < 150; ++i) {
        // Dropped from heights that spread their landings over many steps.
        float height = 0.6f + 0.15f * static_cast<float>(i % 30);
        // Crates stand 2.5 apart and are 1 wide, so they do not touch one another and the ground
        // is the one thing each can collide with.
        Entity* crate = box(*w, "Crate",
                            {-30.0f + 2.5f * (i % 25), height, -8.0f + 2.5f * (i / 25)}, {1, 1, 1});
        crates.push_back(body(crate));
        counters.push_back(counter(crate));
    }
    ContactCounter* on_ground = counter(g);
    w->step_frames(400, step_time);
    int asleep = 0;
    for (Rigidbody* rb : crates) asleep += rb->is_sleeping();
    EXPECT_EQ(asleep, 150);
    for (ContactCounter* c : counters) EXPECT_EQ(c->collisions, 1);
    EXPECT_EQ(on_ground->collisions, 150);

    for (Rigidbody* rb : crates) rb->wake_up();
    // Waking a crate that still rests on the ground must not look like a new touch, so the counts
    // have to stay at one.
    w->step_frames(30, step_time);
    for (ContactCounter* c : counters) EXPECT_EQ(c->collisions, 1);

    // Lifting one crate by 2 breaks its contact long enough to make the landing a new one. Crate 8
    // serves as the untouched neighbour, and the ground's count goes from 150 to 151.
    crates[7]->entity().set_position(crates[7]->entity().position() + Vec3{0, 2, 0});
    w->step_frames(90, step_time);
    EXPECT_EQ(counters[7]->collisions, 2);
    EXPECT_EQ(counters[8]->collisions, 1);
    EXPECT_EQ(on_ground->collisions, 151);
}

// A crate asleep on the ground, woken by a push: sliding along the ground is no new contact;
// leaving it, by a little or a lot, and landing again is one.
TEST(PhysicsBodies, ASleepingCrateWokenByAPushReportsOnlyItsNewContacts) {
    struct Case {
        const char* name;
        Vec3 velocity;
        // Counted per push: the enters expected on top of the one from the crate's first contact.
        int new_enters;
    };
    // The hop at 1.2 m/s rises only about 0.07 m and lasts some 12 steps, which is still a real
    // gap in the contact. The throw at 6 m/s rises about 1.8 m and is back well within the 200
    // frames.
    const Case cases[] = {
        {"slides", {2, 0, 0}, 0},
        {"hops", {0, 1.2f, 0}, 1},
        {"is thrown up", {0, 6, 0}, 1},
        {"creeps", {0, 0, -0.3f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = quiet_world();
        SleepingCrate crate = sleeping_crate(*w, "Crate", {1, 1, 1});
        ASSERT_TRUE(crate.body->is_sleeping());
        ASSERT_EQ(crate.on_crate->collisions, 1);
        // The second push starts from the sleep that followed the first, so the contact's history
        // must survive going to sleep again. A hop expects 2 enters, then 3; a slide stays at 1.
        for (int push = 0; push < 2; ++push) {
            crate.body->set_velocity(c.velocity);
            w->step_frames(200, step_time);
            EXPECT_TRUE(crate.body->is_sleeping());
            EXPECT_EQ(crate.on_crate->collisions, 1 + (push + 1) * c.new_enters) << "push " << push;
            EXPECT_EQ(crate.on_ground->collisions, crate.on_crate->collisions);
        }
    }
}

// A crate dropped onto one asleep on the ground: the new pair enters once; the sleeper, woken,
// still rests on the ground and reports nothing new there.
TEST(PhysicsBodies, ACrateDroppedOnASleeperIsOneNewContact) {
    auto w = quiet_world();
    SleepingCrate below = sleeping_crate(*w, "Below", {1, 1, 1});
    ASSERT_TRUE(below.body->is_sleeping());
    Entity* above = box(*w, "Above", {0, 3, 0}, {1, 1, 1});
    body(above);
    ContactCounter* on_above = counter(above);
    w->step_frames(200, step_time);
    EXPECT_EQ(on_above->log, (std::vector<std::string>{"collision Below"}));
    // The order matters: the ground was touched while the lower crate settled, the upper crate
    // came later, and a second ground entry would mean that waking was taken for a new contact.
    EXPECT_EQ(below.on_crate->log,
              (std::vector<std::string>{"collision Ground", "collision Above"}));
    EXPECT_EQ(below.on_ground->log, (std::vector<std::string>{"collision Below"}));
}

TEST(PhysicsBodies, ATeleportedBodyCarriesOnFromWhereItWasPut) {
    auto w = quiet_world();
    ground(*w);
    Entity* crate = box(*w, "Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate);
    w->step_frames(20, step_time);
    // Setting the position must win over where the simulation had the body. The crate then falls
    // 4.5 m from there, about 1 s, and lands still inside the ground's half width of 20.
    crate->set_position({10, 5, 0});
    w->step_frames(150, step_time);
    EXPECT_NEAR(crate->position().x, 10.0f, 0.05f);
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
}

// Each bad collider stands at z = 3 between the ray's start and a wall at z = 6. If a shape were
// built from it, the ray could stop there, so a hit on the wall shows that it was left out.
TEST(PhysicsBadInput, NonPositiveSizesAreRefusedByName) {
    struct Case {
        const char* name;
        std::function<void(Entity*)> add;
    };
    const Case cases[] = {
        {"FlatBox",
         [](Entity* o) {
             o->add_component<BoxCollider>()->size = {1, 0, 1};
         }},
        {"NegativeBox",
         [](Entity* o) {
             o->add_component<BoxCollider>()->size = {1, -2, 1};
         }},
        {"ZeroBall", [](Entity* o) { o->add_component<SphereCollider>()->radius = 0; }},
        {"NanBall", [](Entity* o) { o->add_component<SphereCollider>()->radius = NAN; }},
        {"ThinCapsule",
         [](Entity* o) { o->add_component<engine::CapsuleCollider>()->radius = -1; }},
        {"ShortCapsule",
         [](Entity* o) { o->add_component<engine::CapsuleCollider>()->height = 0; }},
        {"EmptyMesh", [](Entity* o) { o->add_component<engine::MeshCollider>(); }},
        {"RaggedMesh",
         [](Entity* o) {
             // Two vertices cannot make a triangle.
             o->add_component<engine::MeshCollider>()->vertices = {{0, 0, 0}, {1, 0, 0}};
         }},
        {"SquashedScale",
         [](Entity* o) {
             // The box's own size is valid here; the zero scale is what flattens it.
             o->set_local_scale({1, 0, 1});
             o->add_component<BoxCollider>();
         }},
    };
    for (const Case& c : cases) {
        auto w = quiet_world();
        Entity* bad = w->create_object(c.name);
        bad->set_position({0, 0, 3});
        c.add(bad);
        box(*w, "Wall", {0, 0, 6}, {1, 1, 1});
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}, hit)) << c.name;
        EXPECT_EQ(hit.entity()->name(), "Wall") << c.name;
        w->step_frames(3, step_time);
        // Exactly one error per object, although the ray and three more frames have all had the
        // chance to report it.
        EXPECT_EQ(errors_mentioning(*w, std::string("\"") + c.name + "\""), 1u) << c.name;
    }
}

// Both bodies have gravity on and hang 5 m up, yet must not move at all, not even after an
// impulse. Their errors come once each over 160 frames, and a sound crate between them falls and
// lands as usual.
TEST(PhysicsBadInput, ABodyWithoutMassIsHeldAndOthersCarryOn) {
    auto w = quiet_world();
    ground(*w);
    Entity* weightless = box(*w, "Weightless", {-3, 5, 0}, {1, 1, 1});
    body(weightless, 0);
    Entity* negative = box(*w, "Negative", {3, 5, 0}, {1, 1, 1});
    Rigidbody* neg = body(negative, -2);
    Entity* crate = box(*w, "Crate", {0, 5, 0}, {1, 1, 1});
    body(crate);
    w->step_frames(150, step_time);
    neg->add_force({0, 100, 0}, ForceMode::impulse);
    w->step_frames(10, step_time);
    EXPECT_EQ(weightless->position(), (Vec3{-3, 5, 0}));
    EXPECT_EQ(negative->position(), (Vec3{3, 5, 0}));
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
    EXPECT_EQ(errors_mentioning(*w, "\"Weightless\": mass"), 1u);
    EXPECT_EQ(errors_mentioning(*w, "\"Negative\": mass"), 1u);
}

TEST(PhysicsBadInput, NotANumberForcesAreRefusedAndHarmNothing) {
    auto w = quiet_world();
    Entity* a = box(*w, "Victim", {0, 0, 0}, {1, 1, 1});
    Rigidbody* ra = body(a, 1, false);
    Entity* b = box(*w, "Bystander", {3, 0, 0}, {1, 1, 1});
    Rigidbody* rb = body(b, 1, false);
    settle_in(*w);
    ra->add_force({NAN, 0, 0});
    ra->add_force({0, INFINITY, 0}, ForceMode::impulse);
    ra->add_torque({0, NAN, 0});
    ra->add_explosion_force(NAN, {0, 0, 0}, 5);
    rb->add_force({0, 0, 1}, ForceMode::impulse);
    w->step_frames(5, step_time);
    // Four refused calls, four errors: one each for the force, the impulse, the torque and the
    // explosion.
    EXPECT_EQ(errors_mentioning(*w, "\"Victim\""), 4u);
    EXPECT_EQ(a->position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(ra->velocity(), (Vec3{}));
    // The bystander's impulse of 1 on mass 1 gives 1 m/s, so five steps carry it 0.1 m in the same
    // world that refused the others.
    EXPECT_NEAR(b->position().z, 5 * step_time, 1e-3f);
}

TEST(PhysicsBodies, DestroyedObjectsLeaveTheSimulation) {
    auto w = quiet_world();
    Entity* crate = box(*w, "Crate", {0, 0, 3}, {1, 1, 1});
    body(crate, 1, false);
    settle_in(*w);
    EXPECT_TRUE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}));
    w->destroy(crate);
    // The second ray is cast after a step, so the test asks for the crate to be gone once a frame
    // has run, not within the call to destroy.
    w->step(step_time);
    EXPECT_FALSE(engine::raycast(*w, {0, 0, 0}, {0, 0, 1}));
}
