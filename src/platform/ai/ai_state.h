// The parts an agent's behaviour is made of: states (entry, decide, act and leave steps) and the
// triggers that switch between them, each with a display name and fields described like a
// component's, and the tagged-object finder a state collects its targets with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/class_info.h"

namespace engine::ai {

class AIAgent;

// When a finder collects the objects carrying its tags.
enum class CacheMoment { on_creation, on_change_of_state, every_frame };

// A trigger of a state (or of the agent as a whole): when it fires, the agent switches to the
// state named `target`. Fields are described with a ClassBuilder like a component's; triggers
// are never attached to an object, they live in their agent.
class AITrigger : public Component {
public:
    std::string name;
    std::string target;
    const ClassInfo* ai_class = nullptr;

    virtual std::string default_name() const = 0;
    // Runs each time the owning state is entered (at the agent's start for global triggers).
    virtual void setup(AIAgent& agent) {}
    virtual bool evaluate(AIAgent& agent) = 0;
};

// A state of an agent. Steps get the agent; a state never reaches the world on its own.
class AIState : public Component {
public:
    std::string name;
    const ClassInfo* ai_class = nullptr;
    std::vector<std::unique_ptr<AITrigger>> triggers;

    // Common settings every state class declares through describe_common.
    float movementSpeed = 3.5f;
    float rotationSpeed = 120;  // degrees per second
    const AudioClip* sound = nullptr;
    std::vector<std::string> animations;  // entry names; one of them starts on entry
    // The tagged-object finder: the objects carrying any of `targetTags`, collected at
    // `cacheMoment` only.
    std::vector<std::string> targetTags{"Player"};
    CacheMoment cacheMoment = CacheMoment::on_change_of_state;
    std::vector<Ref<Entity>> targets;

    template <class T>
    static void describe_common(ClassBuilder<T>& b) {
        b.field("movementSpeed", &AIState::movementSpeed)
            .range(0, 1000)
            .field("rotationSpeed", &AIState::rotationSpeed)
            .range(0, 100000)
            .field("sound", &AIState::sound)
            .field("animations", &AIState::animations)
            .field("targetTags", &AIState::targetTags)
            .field("cacheMoment", &AIState::cacheMoment);
    }

    virtual std::string default_name() const = 0;
    // Before the usual entry: false when the state turned the agent elsewhere instead.
    virtual bool admit(AIAgent& agent) { return true; }
    virtual void enter(AIAgent& agent) {}
    virtual bool decide(AIAgent& agent) { return true; }
    virtual void act(AIAgent& agent) {}
    virtual void leave(AIAgent& agent) {}
    virtual bool rotates_toward_target() const { return false; }
    // Where the state is heading; the agent's own position for a state that stands.
    virtual Vec3 next_movement_point(AIAgent& agent);

    // Collects the tagged objects afresh when `moment` is the finder's own.
    void refresh_finder(World& world, CacheMoment moment);
};

// What a blow hands on: the agent, its attacking state, the target, the damage.
struct AttackData {
    Ref<AIAgent> agent;
    Ref<AIState> state;
    Ref<Entity> target;
    float damage = 0;
};

}  // namespace engine::ai

namespace engine {

template <>
struct FieldCodec<ai::CacheMoment> {
    static std::string type_name() { return "cache moment"; }
    // "on_creation", "on_change_of_state" or "every_frame".
    static void read(const Json& j, ai::CacheMoment& out, FieldReader&);
    static Json write(const ai::CacheMoment& v);
    static void copy(const ai::CacheMoment& from, ai::CacheMoment& to, const CopyMap&) {
        to = from;
    }
};

}  // namespace engine
