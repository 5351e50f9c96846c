// Trigger volumes: enter, stay and exit counts for both objects, what counts as being inside,
// and events around objects destroyed or switched off in the same step.
#include "platform/physics/physics_fixture.h"

using namespace physics_test;

namespace {

constexpr float step_time = 0.02f;

// A trigger box reaching 1 unit each way from the origin, and a kinematic ball of radius 0.25 that
// moves only when a test sets its position. The world is declared first because the later members
// are built from it, and it is destroyed after them.
struct Scene {
    std::unique_ptr<engine::World> world = quiet_world();
    Entity* volume = box(*world, "Volume", {0, 0, 0}, {2, 2, 2}, 0, true);
    Entity* visitor = nullptr;
    ContactCounter* on_volume = counter(volume);
    ContactCounter* on_visitor = nullptr;

    explicit Scene(Vec3 start) {
        visitor = sphere(*world, "Visitor", start, 0.25f);
        body(visitor, 1, false, true);
        on_visitor = counter(visitor);
    }
};

}  // namespace

TEST(PhysicsTriggers, EnterStayAndExitAsABodyPassesThrough) {
    Scene s({-3, 0, 0});
    // One step with the visitor still outside, so the enter counted later comes from the movement.
    s.world->step(step_time);
    // 0.1 per step from x = -3: inside (|x| < 1.25) from x = -1.2 to x = 1.2, 25 steps.
    for (int i = 0; i < 60; ++i) {
        s.visitor->set_position(s.visitor->position() + Vec3{0.1f, 0, 0});
        s.world->step(step_time);
    }
    EXPECT_EQ(s.on_volume->enters, 1);
    EXPECT_EQ(s.on_volume->exits, 1);
    // The first of the 25 inside steps gives the enter and the other 24 give a stay each. The exit
    // comes on the first step outside; the walk ends at x = 3, well past the volume.
    EXPECT_EQ(s.on_volume->stays, 24);
    EXPECT_EQ(s.on_visitor->enters, 1);
    EXPECT_EQ(s.on_visitor->stays, 24);
    EXPECT_EQ(s.on_visitor->exits, 1);
    EXPECT_EQ(s.on_volume->log.front(), "enter Visitor");
    EXPECT_EQ(s.on_volume->log.back(), "exit Visitor");
    EXPECT_EQ(s.on_visitor->log.front(), "enter Volume");
}

TEST(PhysicsTriggers, StaysEveryStepWhileResting) {
    Scene s({0, 0, 0});
    s.world->step_frames(11, step_time);  // ten physics steps
    EXPECT_EQ(s.on_volume->enters, 1);
    // The first of the ten physics steps is the enter, which leaves nine stays.
    EXPECT_EQ(s.on_volume->stays, 9);
    EXPECT_EQ(s.on_volume->exits, 0);
    // None while time stands still.
    s.world->set_time_scale(0);
    s.world->step_frames(10, step_time);
    EXPECT_EQ(s.on_volume->stays, 9);
}

TEST(PhysicsTriggers, AnOverlappingBoxAloneIsNotInside) {
    // The visitor's box around it reaches the volume long before its ball does.
    Scene s({1.2f, 1.2f, 0});
    // The volume's nearest edge is at (1, 1), 0.2 away on both axes: about 0.283, more than the
    // ball's radius of 0.25. Once y drops to 0.9 only the 0.2 along x remains, and the ball
    // touches.
    s.world->step_frames(5, step_time);
    EXPECT_EQ(s.on_volume->enters, 0);
    s.visitor->set_position({1.2f, 0.9f, 0});
    s.world->step_frames(2, step_time);
    EXPECT_EQ(s.on_volume->enters, 1);
}

// Wall and OtherVolume both overlap the volume, but none of the three has a body, so no pair may
// report an enter. The visitor waits at x = -5, out of reach.
TEST(PhysicsTriggers, StaticCollidersAndOtherTriggersDoNotTrigger) {
    Scene s({-5, 0, 0});
    box(*s.world, "Wall", {0.5f, 0, 0}, {0.5f, 3, 3});
    Entity* other = box(*s.world, "OtherVolume", {0, 0.5f, 0}, {1, 1, 1}, 0, true);
    ContactCounter* on_other = counter(other);
    s.world->step_frames(10, step_time);
    EXPECT_EQ(s.on_volume->enters, 0);
    EXPECT_EQ(on_other->enters, 0);
}

TEST(PhysicsTriggers, NoEventsForAnObjectDestroyedInTheSameStep) {
    Scene s({-3, 0, 0});
    Entity* second = sphere(*s.world, "Second", {-3, 0.5f, 0}, 0.25f);
    body(second, 1, false, true);
    int second_enters = 0;
    // Counted in a local variable because the counter component goes away with the object it sits
    // on.
    counter(second)->on_enter = [&](engine::Collider&) { ++second_enters; };
    // The first enter handler destroys the second visitor before its own enter comes round.
    s.on_volume->on_enter = [&](engine::Collider& other) {
        if (other.entity().name() == "Visitor") s.world->destroy(second);
    };
    // Both visitors start outside and are then moved in together, so their enters fall due in the
    // same step and the first handler runs while the second is still waiting.
    s.world->step(step_time);
    s.visitor->set_position({0, 0, 0});
    second->set_position({0, 0.5f, 0});
    s.world->step(step_time);
    EXPECT_EQ(s.on_volume->log, (std::vector<std::string>{"enter Visitor"}));
    EXPECT_EQ(second_enters, 0);
    EXPECT_EQ(s.world->find("Second"), nullptr);
}

TEST(PhysicsTriggers, SwitchingOffEndsTheContactWithoutAnExit) {
    Scene s({0, 0, 0});
    s.world->step_frames(3, step_time);
    ASSERT_EQ(s.on_volume->enters, 1);
    s.visitor->set_active(false);
    s.world->step_frames(3, step_time);
    EXPECT_EQ(s.on_volume->exits, 0);
    // The count is taken after the visitor is off, so the next three steps must add nothing to it.
    int stays = s.on_volume->stays;
    s.world->step_frames(3, step_time);
    EXPECT_EQ(s.on_volume->stays, stays);
    // Back on: a fresh enter.
    s.visitor->set_active(true);
    s.world->step_frames(2, step_time);
    EXPECT_EQ(s.on_volume->enters, 2);
}

// The walker has no Rigidbody: its controller alone must set off the volume. Its centre is raised
// to y = 1 to line up with the volume.
TEST(PhysicsTriggers, ACharacterControllerSetsOffTriggers) {
    auto w = quiet_world();
    Entity* volume = box(*w, "Volume", {0, 1, 4}, {2, 2, 2}, 0, true);
    ContactCounter* on_volume = counter(volume);
    Entity* walker = w->create_object("Walker");
    auto* cc = walker->add_component<engine::CharacterController>();
    cc->center = {0, 1, 0};
    w->step(step_time);
    // Sixty moves of 0.2 carry the walker 12 units along z, right through the volume between z = 3
    // and z = 5.
    for (int i = 0; i < 60; ++i) {
        cc->move({0, 0, 0.2f});
        w->step(step_time);
    }
    EXPECT_EQ(on_volume->enters, 1);
    EXPECT_EQ(on_volume->exits, 1);
    // Only a lower bound: the centre alone needs about ten steps to cross the 2 units, and the
    // controller's width adds more.
    EXPECT_GT(on_volume->stays, 5);
}
