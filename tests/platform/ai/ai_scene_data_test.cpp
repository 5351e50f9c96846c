// States and triggers as scene data: read by class and display name with their fields, written
// back the same way, and refused with the file, the object and the reason.
#include "ai_test_world.h"
#include "platform/ai/stock_states.h"
#include "platform/ai/stock_triggers.h"
#include "platform/core/scene_fields.h"

namespace {

using namespace ai_testing;

// Loads small monster scenes into a headless AiWorld and checks what the agent's state list holds
// afterwards. The good path runs from JSON text through load_text into typed state and trigger
// objects, then out through the field's write and in again through its read. On the bad path
// load_text throws a SceneError, while a broken scene asked for through load_scene during play
// ends up as a log entry. The last test swaps the list of an agent that is already running. Each
// case builds its own world, so nothing carries over between them.
TEST(AiSceneData, StatesAndTriggersAreReadWithTheirFieldsAndDisplayNames) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [
        {"class": "Seek", "name": "Chase", "fields": {"movementSpeed": 6, "rotationSpeed": 240,
          "targetTags": ["Player", "Bait"], "cacheMoment": "every_frame",
          "animations": ["ai_walk"]},
         "triggers": [{"class": "WithinDistance", "name": "Close", "target": "Bite",
                       "fields": {"distance": 2.5}}]},
        {"class": "Idle"}])"));
    AIAgent* agent = w.agent("Monster");
    ASSERT_EQ(agent->states.items.size(), 2u);
    // The list holds its states by their base type, so the cast is what proves that "Seek" made a
    // SeekState; any other class would give null here.
    auto* chase = dynamic_cast<engine::ai::SeekState*>(agent->states.items[0].get());
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->name, "Chase");
    EXPECT_FLOAT_EQ(chase->movementSpeed, 6);
    EXPECT_FLOAT_EQ(chase->rotationSpeed, 240);
    EXPECT_EQ(chase->targetTags, (std::vector<std::string>{"Player", "Bait"}));
    EXPECT_EQ(chase->cacheMoment, engine::ai::CacheMoment::every_frame);
    auto* close = dynamic_cast<engine::ai::WithinDistanceTrigger*>(chase->triggers.at(0).get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->name, "Close");
    EXPECT_EQ(close->target, "Bite");
    EXPECT_FLOAT_EQ(close->distance, 2.5f);
    // Without a name, a state takes its class's default display name.
    EXPECT_EQ(agent->states.items[1]->name, "Idle");

    // Written back by class and name; reading that again gives the same data.
    const engine::FieldInfo* field = agent->class_info().find_field("states");
    // The field is reached by its name, as scene loading does, so this covers the description of
    // the field and not just the C++ member.
    engine::Json written = field->write(*agent);
    EXPECT_EQ(written[0]["class"], "Seek");
    EXPECT_EQ(written[0]["name"], "Chase");
    EXPECT_EQ(written[0]["triggers"][0]["fields"]["distance"], 2.5);
    engine::SceneFieldReader reader(*w.world);
    // The read replaces the whole list. chase and close belong to the old one, so nothing below
    // this line may use them.
    field->read(*agent, written, reader);
    // The whole JSON is compared, so a value lost or altered on the way out or in shows up even if
    // no line above names it.
    EXPECT_EQ(field->write(*agent), written);
}

// Every row holds one mistake: an unknown class, a wrong field name, type or value, a missing
// class, or JSON of the wrong shape. The last row names a class that exists as a trigger, which
// must not pass as a state.
TEST(AiSceneData, BadEntriesAreRefusedNamingTheFileTheObjectAndTheReason) {
    const struct {
        const char* states;
        const char* reason;
    } cases[] = {
        {R"([{"class": "Sleepwalk"}])", "unknown state class \"Sleepwalk\""},
        {R"([{"class": "Idle", "triggers": [{"class": "Moonrise", "target": "Idle"}]}])",
         "unknown trigger class \"Moonrise\""},
        {R"([{"class": "Idle", "fields": {"speed": 3}}])", "unknown field \"speed\""},
        {R"([{"class": "Idle", "fields": {"movementSpeed": "fast"}}])",
         "movementSpeed: expected float"},
        {R"([{"class": "Idle", "fields": {"cacheMoment": "sometimes"}}])",
         "expected \"on_creation\""},
        {R"([{"class": "Idle", "colour": "red"}])", "unknown key \"colour\""},
        {R"([{"name": "Idle"}])", "needs a \"class\" name"},
        {R"({"class": "Idle"})", "expected a list of AI states"},
        {R"([{"class": "Idle", "triggers": {}}])", "\"triggers\" must be a list"},
        {R"([{"class": "WithinDistance"}])", "unknown state class \"WithinDistance\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        AiWorld w;
        try {
            w.load_text(monster_scene(std::string(R"("states": )") + c.states));
            // Reached only when the load throws nothing. The failure is recorded without leaving
            // the loop, so the remaining rows still run.
            ADD_FAILURE() << "loaded";
        } catch (const engine::SceneError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("ai_inline.json: object \"Monster\": AIAgent.states"),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        // A refused load leaves no objects at all, not even the Player, which is well formed and
        // stands before the Monster in the scene text.
        EXPECT_TRUE(w.world->roots().empty());
    }
}

TEST(AiSceneData, AnUnknownStateClassInASceneFileIsOneErrorLineAndPlayGoesOn) {
    // The broken scene lives apart, so that every scene of the fixtures folder loads.
    AiWorld w("ai_broken");
    w.load("ai_arena");
    w.world->step();
    // Emptied so that the count of one below covers only what the broken scene logs.
    w.world->log().clear();
    // True means no more than that the request was accepted; the error is looked for after some
    // frames have run.
    ASSERT_TRUE(w.world->load_scene("ai_unknown_state"));
    w.world->step_frames(3);
    ASSERT_EQ(w.world->log().entries().size(), 1u);
    const auto& line = w.world->log().entries().front();
    EXPECT_EQ(line.level, engine::LogLevel::error);
    EXPECT_NE(line.text.find("ai_unknown_state.json"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("object \"Monster\""), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("unknown state class \"Sleepwalk\""), std::string::npos) << line.text;
    // The level in play goes on.
    EXPECT_EQ(w.world->active_scene(), "ai_arena");
    ASSERT_NE(w.agent("Monster"), nullptr);
    w.agent("Monster")->hit(10);
    EXPECT_FLOAT_EQ(w.agent("Monster")->health, 90);
}

TEST(AiSceneData, AStateListSetWhileTheAgentRunsReplacesItCleanly) {
    AiWorld w;
    w.load_text(monster_scene(R"("states": [{"class": "Idle"}, {"class": "Seek"}])"));
    AIAgent* agent = w.agent("Monster");
    w.world->step();
    // Makes sure a state is in play before the list is replaced, as that is the case under test.
    ASSERT_EQ(agent->current_state_name(), "Idle");
    engine::SceneFieldReader reader(*w.world);
    agent->class_info().find_field("states")->read(
        *agent, engine::parse_json_text(R"([{"class": "Reload"}])"), reader);
    // The state in play went with the old list: the agent waits without a state.
    EXPECT_EQ(agent->current_state(), nullptr);
    // These frames run with no current state; an agent still holding on to the old Idle would step
    // it here.
    w.world->step_frames(3);
    // The new entry gives no name, so it is found by its class's default display name.
    EXPECT_TRUE(agent->change_state("Reload"));
}

}  // namespace
