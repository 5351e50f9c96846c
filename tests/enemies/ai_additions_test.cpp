// The game's other additions to the AI package: the stuck trigger's scheduled checks, the patrol
// route handed over by SetPatrolPoints, every agent's finders refreshed by
// CachePlayerTagsOnAwake, and the alarm of a monster calling for help.
#include "enemies/alarm.h"
#include "enemies/is_on_jammed_trigger.h"
#include "enemies/patrol_setup.h"
#include "platform/ai/ai_test_world.h"
#include "platform/ai/stock_states.h"
#include "platform/audio/audio_source.h"

namespace {

using namespace ai_testing;

// Leaving Patrol must not cancel a check that is already scheduled, so quick re-entries pile up
// and each check runs out on its own.
TEST(IsOnJammedTrigger, EachEntryOfItsStateSchedulesOneCheckASecondLater) {
    AiWorld w;
    w.load_text(monster_scene(R"("initialState": "Idle", "states": [
        {"class": "Idle"},
        {"class": "Patrol", "triggers": [{"class": "IsOnJammedTrigger", "target": "Idle"}]}])"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();
    // Each round enters Patrol, leaves it at once and lets 0.2 s pass, so the loop ends at 0.6 s,
    // before the first check is due.
    for (int i = 0; i < 3; ++i) {
        agent->change_state("Patrol");
        agent->change_state("Idle");
        w.seconds(0.2f);
    }
    // Entered at 0, 0.2 and 0.4 s; each check runs a second after its entry.
    EXPECT_EQ(agent->scheduled_count(), 3u);
    // The checks are due at 1.0, 1.2 and 1.4 s. Waiting 0.5 s from 0.6 reaches 1.1 with two left,
    // and the steps of 0.2 reach 1.3 and 1.5 with one and none. Each reading falls midway between
    // two due times, so small timing errors do not matter.
    for (size_t left : {2u, 1u, 0u}) {
        w.seconds(left == 2 ? 0.5f : 0.2f);
        EXPECT_EQ(agent->scheduled_count(), left);
    }
    // Without a navigation agent it never fires, and the checks change nothing.
    auto* jam = dynamic_cast<enemies::IsOnJammedTrigger*>(
        agent->find_state("Patrol")->triggers.front().get());
    // Two seconds is well past the check of this new entry. Had the trigger fired, the agent would
    // have moved to its target, Idle.
    agent->change_state("Patrol");
    w.seconds(2.0f);
    EXPECT_EQ(agent->current_state_name(), "Patrol");
    EXPECT_FALSE(jam->hasNavMeshAgent);
    EXPECT_FALSE(jam->jammed);
    EXPECT_EQ(jam->default_name(), "Is On Jammed Character");
}

// A group without children is a mistake in the scene and is reported once by name, while a null
// group is accepted silently. Both leave the patrol state with no points.
TEST(SetPatrolPoints, HandsTheGroupsChildrenToThePatrolStateAndNamesAnEmptyGroup) {
    const struct {
        const char* group;
        size_t points;
        int empty_group_errors;
    } cases[] = {{R"("Patrol Points")", 3, 0}, {R"("Empty Group")", 0, 1}, {"null", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        AiWorld w;
        w.load_text(std::string(R"({"objects": [
            {"name": "Patrol Points", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]},
            {"name": "Empty Group"},
            {"name": "Monster", "components": [
              {"class": "AIAgent", "fields": {"states": [{"class": "Patrol"}]}},
              {"class": "SetPatrolPoints", "fields": {"patrolPoints": )") +
                    c.group + R"(}}]},
            {"name": "Stray", "components": [{"class": "SetPatrolPoints"}]}]})");
        auto* patrol = w.agent("Monster")->find_state_of<engine::ai::PatrolState>();
        ASSERT_EQ(patrol->points.size(), c.points);
        // The current point is read only when there are points; the first child must be the
        // starting one.
        if (c.points) EXPECT_EQ(patrol->current_point()->name(), "A");
        EXPECT_EQ(w.errors_containing("patrol group \"Empty Group\" has no children"),
                  c.empty_group_errors);
        // The stray object has the component but no agent, and it is part of every case, so its
        // error is expected once each time.
        EXPECT_EQ(w.errors_containing("SetPatrolPoints on \"Stray\": no AIAgent"), 1);
    }
}

// The three states use different moments for collecting targets, and the component must fill all
// of them regardless.
TEST(CachePlayerTagsOnAwake, EveryAgentCollectsItsTargetsOnceWhateverItsMoment) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [
        {"class": "Idle", "fields": {"cacheMoment": "on_creation", "targetTags": ["Bait"]}},
        {"class": "Seek", "fields": {"cacheMoment": "on_change_of_state", "targetTags": ["Bait"]}},
        {"class": "Reload", "fields": {"cacheMoment": "every_frame", "targetTags": ["Bait"]}}])"));
    w.world->step();
    AIAgent* agent = w.agent("Monster");
    // The targets appear only after the agent has been created and stepped, and no step follows,
    // so even the every_frame state has not seen them yet.
    w.world->create_object("Bait 1")->set_tag("Bait");
    w.world->create_object("Bait 2")->set_tag("Bait");
    for (const auto& s : agent->states.items) EXPECT_TRUE(s->targets.empty()) << s->name;
    // Adding the component is enough: the lists are full on the next line without a step. Exactly
    // two targets each also shows that none was added twice.
    w.world->create_object("Set-up")->add_component<enemies::CachePlayerTagsOnAwake>();
    for (const auto& s : agent->states.items) EXPECT_EQ(s->targets.size(), 2u) << s->name;
}

TEST(CallForHelp, SoundsTheAlarmAndPullsTheLivingAgentsNearbyIntoSeek) {
    AiWorld w;
    // Builds the JSON for one more agent. The text starts with a comma because it is appended
    // after an object already in the scene's list.
    auto agent_at = [](const char* name, float x, const char* start) {
        return std::string(R"(, {"name": ")") + name + R"(", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [{"class": "AIAgent", "fields": {"initialState": ")" +
               start +
               R"(", "states": [{"class": "Idle"}, {"class": "Seek"}, {"class": "Dead"}]}}]})";
    };
    // With a help radius of 10, the agent at 5 is in reach and the one at 30 is not. The dead one
    // at 3 is closer than either, so only its state can keep it out.
    w.load_text(monster_scene(
        R"("initialState": "Idle", "states": [{"class": "Idle"},
            {"class": "CallForHelp", "fields": {"helpRadius": 10}}, {"class": "Seek"}])",
        10,
        agent_at("Near", 5, "Idle") + agent_at("Far", 30, "Idle") + agent_at("Fallen", 3, "Dead")));
    Entity* caller = w.object("Monster");
    auto* source = caller->add_component<engine::AudioSource>();
    caller->add_component<enemies::Alarm>()->alarmSound = static_cast<const engine::AudioClip*>(
        w.world->assets().find(engine::AssetKind::audio_clip, "ai_alarm"));
    w.world->step();
    // Checked before the call so that the sound below can only come from entering the state, not
    // from the component being added.
    EXPECT_FALSE(source->is_playing());
    // No step follows, so the alarm and the neighbours' change to Seek must happen during the
    // state change itself.
    w.agent("Monster")->change_state("Call For Help");
    EXPECT_TRUE(source->is_playing());
    EXPECT_EQ(w.agent("Near")->current_state_name(), "Seek");
    EXPECT_EQ(w.agent("Far")->current_state_name(), "Idle");
    EXPECT_EQ(w.agent("Fallen")->current_state_name(), "Dead");
}

}  // namespace
