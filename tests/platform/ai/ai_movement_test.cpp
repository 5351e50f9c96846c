// Movement through the navigation agent on a real mesh: seeking closes in on the target,
// patrolling visits the route's points in order, a movement speed of 0 turns in place.
#include "ai_test_world.h"
#include "platform/ai/stock_states.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

namespace {

using namespace ai_testing;

struct Walk : AiWorld {
    Walk() {
        load("ai_walk");
        engine::wait_for_nav_mesh(*world);
        monster = object("Monster");
        fsm = monster->find_component<AIAgent>();
        world->step();
    }
    float flat_distance_to(const std::string& path) const {
        engine::Vec3 a = monster->position(), b = object(path)->position();
        a.y = b.y = 0;
        return distance(a, b);
    }
    Entity* monster;
    AIAgent* fsm;
};

TEST(AiMovement, SeekWalksUpToTheNearestTarget) {
    Walk w;
    ASSERT_TRUE(w.fsm->change_state("Seek"));
    w.seconds(1.0f);
    EXPECT_GT(w.monster->position().z, 2.0f);
    w.seconds(4.0f);
    EXPECT_LT(w.flat_distance_to("Player"), 1.5f);
    EXPECT_EQ(w.errors_containing("no navigation agent"), 0);
}

TEST(AiMovement, PatrolVisitsThePointsInTheGroupsOrderRoundAndRound) {
    Walk w;
    ASSERT_TRUE(w.fsm->change_state("Patrol"));
    std::vector<std::string> visits;
    for (int frame = 0; frame < 60 * 20 && visits.size() < 4; ++frame) {
        w.world->step();
        for (const char* p : {"Route/W1", "Route/W2", "Route/W3"}) {
            if (w.flat_distance_to(p) < 0.7f && (visits.empty() || visits.back() != p))
                visits.push_back(p);
        }
    }
    EXPECT_EQ(visits, (std::vector<std::string>{"Route/W1", "Route/W2", "Route/W3", "Route/W1"}));
}

TEST(AiMovement, AMovementSpeedOfZeroTurnsInPlace) {
    Walk w;
    w.object("Player")->set_position({10, 0, 0});
    engine::Vec3 start = w.monster->position();
    w.seconds(1.0f);  // Idle faces its nearest target at 360 degrees a second
    EXPECT_LT(distance(w.monster->position(), start), 0.05f);
    EXPECT_NEAR(w.monster->forward().x, 1.0f, 0.01f);
}

}  // namespace
