// A headless game world for the AI tests, with probe states and triggers that count their steps,
// and scenes given as JSON text or by fixture name.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/ai/ai_agent.h"
#include "platform/core/json_text.h"
#include "support/fixture_setup.h"
#include "support/test_world.h"

namespace ai_testing {

using engine::Entity;
using engine::ai::AIAgent;

// A state that answers its decide step with `answer` and counts each step.
class ProbeState : public engine::ai::AIState {
public:
    static void describe(engine::ClassBuilder<ProbeState>& b) {
        describe_common(b);
        b.field("answer", &ProbeState::answer);
    }
    bool answer = true;
    int entries = 0, decisions = 0, acts = 0, leaves = 0;
    std::string default_name() const override { return "Probe"; }
    void enter(AIAgent&) override { ++entries; }
    bool decide(AIAgent&) override {
        ++decisions;
        return answer;
    }
    void act(AIAgent&) override { ++acts; }
    void leave(AIAgent&) override { ++leaves; }
};

// A trigger that fires when `fire` is set and counts its evaluations and set-ups.
class ProbeTrigger : public engine::ai::AITrigger {
public:
    static void describe(engine::ClassBuilder<ProbeTrigger>& b) {
        b.field("fire", &ProbeTrigger::fire);
    }
    bool fire = false;
    int evaluations = 0, setups = 0;
    std::string default_name() const override { return "Probe Trigger"; }
    void setup(AIAgent&) override { ++setups; }
    bool evaluate(AIAgent&) override {
        ++evaluations;
        return fire;
    }
};

// A quiet world over the fixtures, with `extra_content` laid on top when given.
inline std::unique_ptr<engine::World> make_ai_world(const std::string& extra_content) {
    if (extra_content.empty()) return testing_support::quiet_world();
    engine::WorldOptions options;
    options.echo_log = false;
    options.overlay_dirs.push_back(testing_support::fixture_content_dir() / "fixtures" /
                                   extra_content);
    return app::make_world(options);
}

struct AiWorld {
    std::unique_ptr<engine::World> world;

    explicit AiWorld(const std::string& extra_content = "") : world(make_ai_world(extra_content)) {
        auto& classes = engine::ai::ai_classes(*world);
        classes.add_state<ProbeState>("Probe");
        classes.add_trigger<ProbeTrigger>("ProbeTrigger");
    }
    // Loads the scene (objects awake, nothing started yet).
    void load(const std::string& name) { world->load_scene_now(name); }
    void load_text(const std::string& json) {
        world->load_scene_json_now(engine::parse_json_text(json), "ai_inline.json", "ai_inline");
    }
    void seconds(float s) { world->step_frames(static_cast<int>(std::lround(s * 60.0f))); }
    Entity* object(const std::string& path) const { return world->find_path(path); }
    AIAgent* agent(const std::string& path) const {
        Entity* o = object(path);
        return o ? o->find_component<AIAgent>() : nullptr;
    }
    template <class T>
    T* state(const std::string& path, const std::string& name) const {
        return dynamic_cast<T*>(agent(path)->find_state(name));
    }
    int errors_containing(const std::string& text) const {
        int n = 0;
        for (const auto& e : world->log().entries()) {
            if (e.level == engine::LogLevel::error && e.text.find(text) != std::string::npos) ++n;
        }
        return n;
    }
};

// One object "Monster" at the origin with an agent whose fields are `agent_fields` (JSON
// members without the braces) and the components `components` (JSON entries after a comma),
// and a "Player" tagged object `player_z` units ahead; `more_objects` follows after a comma.
inline std::string monster_scene(const std::string& agent_fields, float player_z = 10,
                                 const std::string& more_objects = "",
                                 const std::string& components = "") {
    return R"({"objects": [
        {"name": "Player", "tag": "Player", "position": [0, 0, )" +
           std::to_string(player_z) + R"(]},
        {"name": "Monster", "components": [{"class": "AIAgent", "fields": {)" +
           agent_fields + "}}" + components + "]}" + more_objects + "]}";
}

}  // namespace ai_testing
