// The agent's tick through the real loop: global triggers before the state's, the first firing
// trigger wins, decide then act; hits through the got-hit state; changes of state; the finders'
// cache moments; the dead state's removal.
#include "ai_test_world.h"
#include "platform/ai/stock_states.h"

namespace {

using namespace ai_testing;

// Builds the JSON of one trigger whose answer is fixed: ("g", "D", true) gives class ProbeTrigger,
// name g, target D and fire true. Name and target go in unescaped, so they must not contain quotes
// or backslashes.
std::string probe_trigger(const char* name, const char* target, bool fire) {
    return std::string(R"({"class": "ProbeTrigger", "name": ")") + name + R"(", "target": ")" +
           target + R"(", "fields": {"fire": )" + (fire ? "true" : "false") + "}}";
}

TEST(AiAgentTick, GlobalTriggersFirstThenTheFirstFiringStateTriggerThenDecideAndAct) {
    const struct {
        bool global, second, third, answer;
        const char* state_after;
        // How often A decided and acted, and how often its last trigger was asked. A count of 0
        // for that trigger shows that the search stopped at an earlier one that fired.
        int decisions, acts, third_evaluations;
    } cases[] = {
        {true, true, true, true, "D", 0, 0, 0},      // the global trigger wins over the state's
        {false, true, true, true, "C", 0, 0, 0},     // first firing state trigger in list order
        {false, false, true, true, "B", 0, 0, 1},    // the next one when the first is quiet
        {false, false, false, true, "A", 1, 1, 1},   // no trigger: decide, then act
        {false, false, false, false, "A", 1, 0, 1},  // decide says no: no act
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state_after);
        AiWorld w;
        // State A carries four triggers in this order: "first" always fires but leads back to A,
        // "quiet" never fires, and "second" and "third" follow the case. The third case therefore
        // passes over the first three and lands in B.
        w.load_text(monster_scene(
            R"("globalTriggers": [)" + probe_trigger("g", "D", c.global) + R"(],
               "states": [
                 {"class": "Probe", "name": "A", "fields": {"answer": )" +
            std::string(c.answer ? "true" : "false") + R"(}, "triggers": [)" +
            probe_trigger("first", "A", true) + "," + probe_trigger("quiet", "B", false) + "," +
            probe_trigger("second", "C", c.second) + "," + probe_trigger("third", "B", c.third) +
            R"(]},
                 {"class": "Probe", "name": "B"}, {"class": "Probe", "name": "C"},
                 {"class": "Probe", "name": "D"}])"));
        AIAgent* agent = w.agent("Monster");
        auto* a = w.state<ProbeState>("Monster", "A");
        // The first frame starts the agent in A and runs its first tick. A trigger that leads
        // to the state in play switches nothing, so "first" never wins.
        w.world->step();
        EXPECT_EQ(agent->current_state_name(), c.state_after);
        EXPECT_EQ(a->decisions, c.decisions);
        EXPECT_EQ(a->acts, c.acts);
        // Index 3 is "third" in the list above; adding or moving a trigger there means changing
        // this index.
        auto* third = dynamic_cast<ProbeTrigger*>(a->triggers[3].get());
        EXPECT_EQ(third->evaluations, c.third_evaluations);
        if (std::string(c.state_after) != "A") {
            // A switch leaves the old state exactly once and records it as the previous state,
            // which is what the got-hit state later returns to.
            EXPECT_EQ(a->leaves, 1);
            EXPECT_EQ(agent->previous_state(), a);
        }
    }
}

TEST(AiAgentTick, EachEntryRunsTheTriggersSetUpAndTheEntryStepAgain) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [
        {"class": "Probe", "name": "A", "triggers": [)" +
                              probe_trigger("t", "B", false) + R"(]},
        {"class": "Probe", "name": "B"}])"));
    AIAgent* agent = w.agent("Monster");
    auto* a = w.state<ProbeState>("Monster", "A");
    w.world->step();
    for (int i = 0; i < 3; ++i) {
        // change_state() acts at once, without a frame in between, so three round trips need no
        // step.
        EXPECT_TRUE(agent->change_state("B"));
        EXPECT_TRUE(agent->change_state("A"));
    }
    // One entry from the agent's start plus three returns make four, while A was left only three
    // times. The trigger's set-up runs with each entry, so it also counts four.
    EXPECT_EQ(a->entries, 4);
    EXPECT_EQ(a->leaves, 3);
    EXPECT_EQ(dynamic_cast<ProbeTrigger*>(a->triggers[0].get())->setups, 4);
    // A name no state bears changes nothing.
    EXPECT_FALSE(agent->change_state("Nowhere"));
    EXPECT_EQ(agent->current_state_name(), "A");
}

TEST(AiAgentHits, TheGotHitStateAcceptsOrRefuses) {
    const struct {
        const char* what;
        const char* got_hit_fields;
        const char* start_in;
        int hits;
        float health_after;
        const char* state_after;
    } cases[] = {
        {"a hit counts twice over with multiplier 2", R"({})", "Idle", 1, 80, "Got Hit"},
        {"hits switched off", R"({"acceptHits": false})", "Idle", 1, 100, "Idle"},
        {"a second hit while stunned is refused", R"({})", "Idle", 2, 80, "Got Hit"},
        {"unless hits count while stunned", R"({"acceptWhileHit": true})", "Idle", 2, 60,
         "Got Hit"},
        {"a dead agent takes no more", R"({})", "Dead", 1, 100, "Dead"},
        {"no switch asked", R"({"switchOnHit": false})", "Idle", 1, 80, "Idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AiWorld w;
        w.load_text(monster_scene(R"("damageMultiplier": 2, "initialState": ")" +
                                  std::string(c.start_in) + R"(", "states": [
            {"class": "Idle"}, {"class": "GotHit", "fields": )" +
                                  c.got_hit_fields + R"(}, {"class": "Dead"}])"));
        AIAgent* agent = w.agent("Monster");
        w.world->step();
        // No frame runs between the hits, so the second meets the agent already in Got Hit. The
        // switch happens inside hit() and not at the next tick.
        for (int i = 0; i < c.hits; ++i) agent->hit(10);
        EXPECT_FLOAT_EQ(agent->health, c.health_after);
        EXPECT_EQ(agent->current_state_name(), c.state_after);
    }
}

TEST(AiAgentHits, WithoutAGotHitStateEveryHitCountsAndHealthStopsAtZero) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [{"class": "Idle"}])"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();
    agent->hit(30);
    agent->hit(30);
    // With no multiplier given each hit counts once, 100 - 30 - 30 = 40, and without a got-hit
    // state nothing refuses the second hit. The 500 that follows stops at 0 instead of going
    // negative.
    EXPECT_FLOAT_EQ(agent->health, 40);
    agent->hit(500);
    EXPECT_FLOAT_EQ(agent->health, 0);
}

TEST(AiAgentHits, TheGotHitStateReturnsToThePreviousStateAfterItsDuration) {
    AiWorld w;
    // Seek is the initial state although Idle is listed first, so a return to Seek can only come
    // from the remembered previous state and not from a fall back to the head of the list.
    w.load_text(monster_scene(R"("initialState": "Seek", "states": [
        {"class": "Idle"}, {"class": "Seek"}, {"class": "GotHit", "fields": {"duration": 0.5}}])"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();
    agent->hit(5);
    ASSERT_EQ(agent->current_state_name(), "Got Hit");
    // The checks at 0.4 and 0.6 seconds lie well to either side of the 0.5 duration, so rounding
    // to whole frames cannot change the result.
    w.seconds(0.4f);
    EXPECT_EQ(agent->current_state_name(), "Got Hit");
    w.seconds(0.2f);
    EXPECT_EQ(agent->current_state_name(), "Seek");
    // A second round goes back to Seek as well, not to the got-hit state itself.
    agent->hit(5);
    w.seconds(0.6f);
    EXPECT_EQ(agent->current_state_name(), "Seek");
}

TEST(AiAgentFinder, EachFinderCollectsAtItsOwnCacheMoment) {
    const struct {
        const char* moment;
        // Expected number of targets after the first frame, after a second player has appeared and
        // a frame has passed, and after Idle has been left and entered again.
        size_t after_start, after_new_target, after_reentry;
    } cases[] = {
        {"on_creation", 1, 1, 1},
        {"on_change_of_state", 1, 1, 2},
        {"every_frame", 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        AiWorld w;
        w.load_text(monster_scene(R"("states": [
            {"class": "Idle", "fields": {"targetTags": ["Player"], "cacheMoment": ")" +
                                  std::string(c.moment) + R"("}}, {"class": "Seek"}])"));
        AIAgent* agent = w.agent("Monster");
        auto* idle = agent->find_state("Idle");
        w.world->step();
        EXPECT_EQ(idle->targets.size(), c.after_start);
        // Created after the first collection, so only a finder that collects again can see it:
        // every_frame does so at the next step, on_change_of_state at the next entry, and
        // on_creation not at all.
        w.world->create_object("Second player")->set_tag("Player");
        w.world->step();
        EXPECT_EQ(idle->targets.size(), c.after_new_target);
        agent->change_state("Seek");
        // No frame runs before the count is checked, so the new collection has to happen during
        // the entry itself.
        agent->change_state("Idle");
        EXPECT_EQ(idle->targets.size(), c.after_reentry);
    }
}

TEST(AiAgentStates, TheDeadStateRemovesTheBodyOnlyWhenAskedTo) {
    // A value of 0 means the body stays for good, not that it goes at once; with 2 it is still
    // there at 1.9 seconds and gone at 2.1.
    for (float remove_after : {0.0f, 2.0f}) {
        SCOPED_TRACE(remove_after);
        AiWorld w;
        w.load_text(monster_scene(R"("initialState": "Dead", "states": [{"class": "Dead",
            "fields": {"removeAfter": )" +
                                  std::to_string(remove_after) + "}}]"));
        // A Ref turns empty when its object is destroyed, so it can be tested afterwards, where a
        // plain pointer would dangle.
        engine::Ref<Entity> monster(w.object("Monster"));
        w.seconds(1.9f);
        EXPECT_TRUE(monster);
        w.seconds(0.2f);
        EXPECT_EQ(!monster, remove_after > 0);
    }
}

TEST(AiAgentStates, ReloadGoesOnToItsNextStateAfterItsTime) {
    AiWorld w;
    // Idle stands first in the list but is not the expected result: the state after the reload
    // comes from nextState, not from the list order.
    w.load_text(monster_scene(R"("initialState": "Reload", "states": [
        {"class": "Idle"}, {"class": "Reload", "fields": {"reloadTime": 1, "nextState": "Seek"}},
        {"class": "Seek"}])"));
    AIAgent* agent = w.agent("Monster");
    w.seconds(0.9f);
    EXPECT_EQ(agent->current_state_name(), "Reload");
    w.seconds(0.2f);
    EXPECT_EQ(agent->current_state_name(), "Seek");
}

TEST(AiAgentStates, StateTriggersOfTimeAndHealthFire) {
    AiWorld w;
    w.load_text(monster_scene(R"("globalTriggers": [
          {"class": "HealthAtOrBelow", "target": "Dead", "fields": {"health": 20}}],
        "states": [
          {"class": "Idle", "triggers": [{"class": "TimeInState", "target": "Seek", "fields": {"time": 1}}]},
          {"class": "Seek"}, {"class": "Dead"}])"));
    AIAgent* agent = w.agent("Monster");
    w.seconds(0.9f);
    EXPECT_EQ(agent->current_state_name(), "Idle");
    w.seconds(0.2f);
    EXPECT_EQ(agent->current_state_name(), "Seek");
    // Takes health from 100 to exactly 20, the trigger's limit, so this also checks that the limit
    // itself counts.
    agent->hit(80);
    // There is no got-hit state, so the hit changes only the health; the global trigger is not
    // asked until the next tick.
    EXPECT_EQ(agent->current_state_name(), "Seek");
    w.world->step();
    EXPECT_EQ(agent->current_state_name(), "Dead");
    // The trigger leads to the state in play: no re-entry every frame.
    auto* dead = agent->find_state("Dead");
    w.seconds(0.5f);
    EXPECT_EQ(agent->current_state(), dead);
    // Entering Dead again each frame would keep setting this time back to about zero. The bound is
    // a little under the half second that passed, to allow for frame rounding.
    EXPECT_GE(agent->time_in_state(), 0.45f);
}

TEST(AiAgentStates, DistanceTriggersMeasureTheTaggedTargets) {
    const struct {
        float player_z;
        const char* state_after;
    } cases[] = {{3, "Near"}, {8, "Idle"}, {30, "Far"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player_z);
        AiWorld w;
        w.load_text(monster_scene(R"("states": [
            {"class": "Idle", "triggers": [
              {"class": "WithinDistance", "target": "Near", "fields": {"distance": 5}},
              {"class": "OutsideDistance", "target": "Far", "fields": {"distance": 20}}]},
            {"class": "Idle", "name": "Near"}, {"class": "Idle", "name": "Far"}])",
                                  c.player_z));
        w.world->step_frames(2);
        EXPECT_EQ(w.agent("Monster")->current_state_name(), c.state_after);
    }
}

TEST(AiAgentPatrol, PointsComeFromTheGroupsChildrenAndTheMessageMovesOn) {
    AiWorld w;
    w.load("ai_arena");
    AIAgent* agent = w.agent("Monster");
    auto* patrol = agent->find_state_of<engine::ai::PatrolState>();
    w.world->step();
    // Fills the route from the group's children in their order and makes the first one current.
    patrol->set_patrol_points(*agent, w.object("Patrol Points"));
    ASSERT_EQ(patrol->points.size(), 3u);
    EXPECT_EQ(patrol->current_point()->name(), "P1");
    // The third message wraps from the last point back to the first.
    for (const char* next : {"P2", "P3", "P1"}) {
        w.object("Monster")->send_message("GetNextPatrolPoint", {}, engine::Require::yes);
        EXPECT_EQ(patrol->current_point()->name(), next);
    }
    // A group without children clears the route, with one line naming the object.
    patrol->set_patrol_points(*agent, w.object("Empty Group"));
    EXPECT_TRUE(patrol->points.empty());
    EXPECT_EQ(w.errors_containing("patrol group \"Empty Group\" has no children"), 1);
    // Patrolling with an empty route must neither fail nor leave the state, so the agent is kept
    // there for half a second.
    agent->change_state("Patrol");
    w.seconds(0.5f);
    EXPECT_EQ(agent->current_state_name(), "Patrol");
}

TEST(AiAgentPatrol, TheTemplatesOwnRouteBelongsToEachCopy) {
    AiWorld w;
    w.load("ai_arena");
    Entity* original = w.world->template_named("ai_monster");
    Entity* copy =
        w.world->copy_object(*original, engine::Vec3{10, 0, 0}, engine::Quat::identity());
    w.world->step();
    auto* patrol = copy->find_component<AIAgent>()->find_state_of<engine::ai::PatrolState>();
    ASSERT_TRUE(patrol->patrolGroup);
    // The reference has to lead to the copy's own Route child. If it still pointed at the
    // template's, every copy would share one route.
    EXPECT_EQ(patrol->patrolGroup.get(), copy->find_child("Route"));
    // The copy's states are its own.
    patrol->movementSpeed = 9;
    EXPECT_NE(original->find_component<AIAgent>()->find_state("Patrol")->movementSpeed, 9);
    EXPECT_NE(w.agent("Monster")->find_state("Patrol"), patrol);
}

TEST(AiAgentChecks, AMonsterWithoutStatesOrNavigationAgentIsNamedOnceAndStands) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [])"));
    w.seconds(0.5f);
    // Half a second covers many ticks, yet the count is exactly 1: the message comes once and is
    // not repeated every frame.
    EXPECT_EQ(w.errors_containing("AIAgent on \"Monster\": no states"), 1);
    AiWorld n;
    // One scene for two separate complaints: Seek has no navigation agent to move with, and its
    // trigger leads to a state that does not exist. Each is reported once.
    n.load_text(monster_scene(R"("states": [{"class": "Seek", "triggers": [
        {"class": "TimeInState", "name": "Late", "target": "Nowhere"}]}])"));
    n.seconds(0.5f);
    EXPECT_EQ(n.errors_containing("AIAgent on \"Monster\": no navigation agent"), 1);
    EXPECT_EQ(n.errors_containing("trigger \"Late\" of state \"Seek\" leads to \"Nowhere\""), 1);
    // Without a navigation agent Seek does not move the object by other means; it stays at the
    // origin.
    EXPECT_EQ(n.object("Monster")->position(), engine::Vec3{});
}

}  // namespace
