// HealingState: the refill rate, its ceiling, its turning orders, its marker object, and the
// refusal of a refill time of 0.
#include "enemies/healing_state.h"

#include "platform/ai/ai_test_world.h"

namespace {

using namespace ai_testing;

// The argument is spliced in raw as the inside of the "fields" object, so it must be JSON pairs
// without the outer braces.
std::string healer(const std::string& healing_fields) {
    return monster_scene(R"("health": 0, "maxHealth": 90, "initialState": "Healing", "states": [
        {"class": "HealingState", "fields": {)" +
                         healing_fields + R"(}},
        {"class": "Idle"}])");
}

TEST(HealingState, ThreeSecondsFromEmptyToFullAtThirtyASecondStoppingAtTheMaximum) {
    AiWorld w;
    w.load_text(healer(R"("timeHealing": 3)"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();  // the first frame starts the agent; no time has passed yet
    float expected = 0;
    for (int second = 1; second <= 4; ++second) {
        w.seconds(1.0f);
        // The expected health runs 30, 60, 90, 90, so the fourth second is the one that tests the
        // ceiling.
        expected = std::min(90.0f, expected + 30);
        EXPECT_NEAR(agent->health, expected, 0.01f) << second;
    }
    // The loop allows 0.01 for summed frame times, while a refill that stops at its maximum has to
    // end on 90 itself.
    EXPECT_FLOAT_EQ(agent->health, 90);
}

TEST(HealingState, TurnsToItsTargetOnlyWhenOneIsFoundOtherwiseGivesNoOrder) {
    // The third case looks for a tag that nobody carries and still expects orders, because with
    // rotatesTowardTarget off the turning needs no target.
    const struct {
        const char* fields;
        bool orders;
    } cases[] = {
        {R"("rotatesTowardTarget": true, "targetTags": ["Nobody"])", false},
        {R"("rotatesTowardTarget": true, "targetTags": ["Player"])", true},
        {R"("rotatesTowardTarget": false, "targetTags": ["Nobody"])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        AiWorld w;
        w.load_text(healer(c.fields));
        AIAgent* agent = w.agent("Monster");
        w.seconds(0.5f);
        EXPECT_EQ(agent->last_move_order_frame() == w.world->frame_count(), c.orders);
        // Together with the check above, this demands an order in the latest frame or none since
        // the start; a single early order would fail both kinds of case.
        EXPECT_EQ(agent->last_move_order_frame() == -1, !c.orders);
        EXPECT_GT(agent->health, 10);  // healing goes on either way
    }
}

TEST(HealingState, ItsRotationTargetRidesOneUnitAheadUntilTheStateEnds) {
    AiWorld w;
    w.load_text(healer(R"("rotatesTowardTarget": false)"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();
    auto* healing = dynamic_cast<enemies::HealingState*>(agent->current_state());
    // The Ref, unlike a plain pointer, can still be tested once the state has ended, which the
    // last check relies on.
    engine::Ref<Entity> marker = healing->targetRotationObject;
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->name(), "RotationTarget");
    EXPECT_EQ(marker->parent(), &agent->entity());
    EXPECT_NEAR(
        distance(marker->position(), agent->entity().position() + agent->entity().forward()), 0,
        1e-4f);
    agent->change_state("Idle");
    w.world->step();
    EXPECT_FALSE(marker);
}

TEST(HealingState, ARefillTimeOfZeroIsRefusedWhenTheSceneIsRead) {
    AiWorld w;
    try {
        w.load_text(healer(R"("timeHealing": 0)"));
        // Without this line a scene that loads would skip the catch block and the test would pass.
        ADD_FAILURE() << "loaded";
    } catch (const engine::SceneError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("object \"Monster\""), std::string::npos) << what;
        EXPECT_NE(what.find("timeHealing: 0 is outside the allowed range 1 to"), std::string::npos)
            << what;
    }
}

}  // namespace
