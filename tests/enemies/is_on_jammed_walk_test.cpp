// IsOnJammedTrigger on a real mesh: a monster that reaches its patrol point and stands there
// is jammed from then on, but only in a state named "Patrol"; with IsPatrol the trigger pushes
// the patrol on instead.
#include "enemies/is_on_jammed_trigger.h"
#include "platform/ai/ai_test_world.h"
#include "platform/nav/nav_mesh.h"

namespace {

using namespace ai_testing;

struct JamWalk : AiWorld {
    JamWalk() {
        load("ai_walk_jam");
        engine::wait_for_nav_mesh(*world);
        monster = object("Monster");
        fsm = monster->find_component<AIAgent>();
        world->step();
    }
    Entity* monster;
    AIAgent* fsm;
};

TEST(IsOnJammedWalk, ReachingThePointWhilePatrollingJamsForGood) {
    JamWalk w;
    ASSERT_TRUE(w.fsm->change_state("Patrol"));
    int frames = 0;
    while (w.fsm->current_state_name() == "Patrol" && frames < 60 * 10) {
        w.world->step();
        ++frames;
    }
    ASSERT_EQ(w.fsm->current_state_name(), "Idle");
    EXPECT_LT(distance(w.monster->position(), w.object("Single/S1")->position()), 0.6f);
    // From now on the owning state is left at its first evaluation.
    for (int i = 0; i < 3; ++i) {
        w.fsm->change_state("Patrol");
        w.world->step();
        EXPECT_EQ(w.fsm->current_state_name(), "Idle");
    }
}

TEST(IsOnJammedWalk, AStateNotNamedPatrolIsNeverJammed) {
    JamWalk w;
    ASSERT_TRUE(w.fsm->change_state("Walk"));
    w.seconds(6.0f);
    EXPECT_EQ(w.fsm->current_state_name(), "Walk");
    EXPECT_LT(distance(w.monster->position(), w.object("Single/S1")->position()), 0.6f);
    auto* jam = dynamic_cast<enemies::IsOnJammedTrigger*>(
        w.fsm->find_state("Walk")->triggers.front().get());
    EXPECT_TRUE(jam->hasNavMeshAgent);
    EXPECT_FALSE(jam->jammed);
}

TEST(IsOnJammedWalk, WithIsPatrolItPushesThePatrolOnToEachNextPoint) {
    JamWalk w;
    // The checks run only in a state named "Patrol": the round route takes the name.
    w.fsm->find_state("Patrol")->name = "Patrol Single";
    w.fsm->find_state("Patrol Round")->name = "Patrol";
    ASSERT_TRUE(w.fsm->change_state("Patrol"));
    std::vector<std::string> visits;
    for (int frame = 0; frame < 60 * 25 && visits.size() < 4; ++frame) {
        w.world->step();
        for (const char* p : {"Route/W1", "Route/W2", "Route/W3"}) {
            engine::Vec3 a = w.monster->position(), b = w.object(p)->position();
            a.y = b.y = 0;
            if (distance(a, b) < 0.6f && (visits.empty() || visits.back() != p))
                visits.push_back(p);
        }
    }
    EXPECT_EQ(visits, (std::vector<std::string>{"Route/W1", "Route/W2", "Route/W3", "Route/W1"}));
    EXPECT_EQ(w.fsm->current_state_name(), "Patrol");
}

}  // namespace
